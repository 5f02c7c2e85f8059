/*
 * Builds an attachment from its id alone.
 */
#include "zoom/online/PlimAttachmentInfo.h"

PlimAttachmentInfo::PlimAttachmentInfo (int id)
    : attachmentId (id)
{
}

PlimAttachmentInfo::~PlimAttachmentInfo() = default;
