/*
 * Decodes a whole JPEG from memory with libjpeg, drops the pixels and reports only whether the
 * decode got to its end with no fatal error and no shortage of data. isSoundJpeg turns away other
 * data by its first bytes, sets up the error manager and hands over to decodesToTheEnd, which
 * reads from the caller's bytes without copying them. The libjpeg callbacks find their way back to
 * the shared Checker through client_data.
 */
#include "cmn/ui/UntrustedImage.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h uses FILE and size_t without declaring them, so <cstdio> has to come first.
extern "C"
{
#include <jpeglib.h>
}

namespace cmn
{
namespace
{
    // The decoder's error manager: a fatal error leaves the decoder through the jump, and the source notes
    // every time the data would have run out.
    struct Checker
    {
        jpeg_error_mgr errors;
        jpeg_source_mgr source;
        std::jmp_buf jump;
        bool ranOut;
    };

    Checker& checkerOf (j_common_ptr info) { return *static_cast<Checker*> (info->client_data); }

    // error_exit must not return, as libjpeg would carry on in a broken state; the jump lands at
    // the setjmp in decodesToTheEnd.
    void leaveOnError (j_common_ptr info) { std::longjmp (checkerOf (info).jump, 1); }
    void ignoreMessage (j_common_ptr, int) {}
    void ignoreOutput (j_common_ptr) {}
    void ignoreSource (j_decompress_ptr) {}

    // The whole picture is in memory: asking for more means it was cut short.
    boolean noMoreData (j_decompress_ptr info)
    {
        checkerOf (reinterpret_cast<j_common_ptr> (info)).ranOut = true;
        return FALSE;
    }

    void skipData (j_decompress_ptr info, long count)
    {
        auto* source = info->src;
        if (count <= 0)
            return;

        // With 10 bytes left, a skip of 50 sets ranOut and moves on by 10 only, so bytes_in_buffer
        // cannot wrap below zero.
        if ((unsigned long)count > source->bytes_in_buffer)
        {
            checkerOf (reinterpret_cast<j_common_ptr> (info)).ranOut = true;
            count = (long)source->bytes_in_buffer;
        }

        source->next_input_byte += count;
        source->bytes_in_buffer -= (size_t)count;
    }

    // Only plain C objects live in this frame, so the jump out of libjpeg skips no destructor.
    bool decodesToTheEnd (jpeg_decompress_struct& info, Checker& checker, const unsigned char* data, std::size_t size)
    {
        // Armed before the first libjpeg call, because creating the decompressor can already fail.
        if (setjmp (checker.jump) != 0)
            return false;

        // Clears the struct except for err and client_data, so src can only be set after it.
        jpeg_create_decompress (&info);

        checker.source.next_input_byte = data;
        checker.source.bytes_in_buffer = size;
        checker.source.init_source = ignoreSource;
        checker.source.fill_input_buffer = noMoreData;
        checker.source.skip_input_data = skipData;
        checker.source.resync_to_restart = jpeg_resync_to_restart;
        checker.source.term_source = ignoreSource;
        info.src = &checker.source;

        if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK || checker.ranOut)
            return false;

        jpeg_calc_output_dimensions (&info);
        info.out_color_space = JCS_RGB;

        // The row comes from libjpeg's image pool, so destroying the decompressor frees it even
        // after a jump.
        const auto line =
            (*info.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&info), JPOOL_IMAGE, info.output_width * 3, 1);

        if (! jpeg_start_decompress (&info) || checker.ranOut)
            return false;

        // When the source runs dry, the read returns 0 lines and output_scanline stands still;
        // without this exit the loop would never end.
        while (info.output_scanline < info.output_height)
            if (jpeg_read_scanlines (&info, line, 1) != 1 || checker.ranOut)
                return false;

        return jpeg_finish_decompress (&info) && ! checker.ranOut;
    }
} // namespace

bool UntrustedImage::looksLikeJpeg (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    return data != nullptr && size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

bool UntrustedImage::isSoundJpeg (const void* data, std::size_t size)
{
    if (! looksLikeJpeg (data, size))
        return false;

    jpeg_decompress_struct info{};
    Checker checker{};
    info.err = jpeg_std_error (&checker.errors);
    checker.errors.error_exit = leaveOnError;
    checker.errors.emit_message = ignoreMessage;
    checker.errors.output_message = ignoreOutput;
    info.client_data = &checker;

    const auto sound = decodesToTheEnd (info, checker, static_cast<const unsigned char*> (data), size);
    // Reached after a jump too, so the decoder's memory is released on every outcome.
    jpeg_destroy_decompress (&info);
    return sound;
}
} // namespace cmn
