#include "cmn/app/FloatingWindow.h"

namespace cmn
{
// No floating window exists yet; the registry comes with the floating windows themselves.
void FloatingWindow::showAll() {}
void FloatingWindow::hideAll() {}
} // namespace cmn
