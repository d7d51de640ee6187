#include "draw/jpeg_glue.h"

#include <cstdlib>
#include <cstring>

#include <jerror.h>

namespace {

void silentOutput(j_common_ptr) {}

void jumpOnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrorManager *>(cinfo->err)->jump, 1); }

struct JpegSource {
    jpeg_source_mgr pub;
    FILE *stream;
    const uint8_t *data;
    size_t size;
    size_t offset;
    JOCTET *buffer;
    boolean startOfFile;
};

void jpegSourceInit(j_decompress_ptr cinfo) { reinterpret_cast<JpegSource *>(cinfo->src)->startOfFile = TRUE; }

boolean jpegSourceFill(j_decompress_ptr cinfo) {
    auto *src = reinterpret_cast<JpegSource *>(cinfo->src);
    size_t n;
    if (src->data) {
        n = src->size - src->offset;
        if (n > JPEG_IO_BUFFER_SIZE) n = JPEG_IO_BUFFER_SIZE;
        std::memcpy(src->buffer, src->data + src->offset, n);
        src->offset += n;
    } else {
        n = std::fread(src->buffer, 1, JPEG_IO_BUFFER_SIZE, src->stream);
    }
    if (n == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A cut-off image ends here; the library finishes it with what it has.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = FALSE;
    return TRUE;
}

void jpegSourceSkip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr *src = cinfo->src;
    while (count > static_cast<long>(src->bytes_in_buffer)) {
        count -= static_cast<long>(src->bytes_in_buffer);
        jpegSourceFill(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

void jpegSourceTerm(j_decompress_ptr) {}

int readSourceByte(j_decompress_ptr cinfo) {
    jpeg_source_mgr *src = cinfo->src;
    if (src->bytes_in_buffer == 0) src->fill_input_buffer(cinfo);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

void destAppend(j_compress_ptr cinfo, size_t count) {
    auto *d = reinterpret_cast<JpegMemoryDest *>(cinfo->dest);
    if (d->size + count > d->capacity) {
        size_t cap = d->capacity ? d->capacity * 2 : JPEG_IO_BUFFER_SIZE;
        while (cap < d->size + count) cap *= 2;
        auto *grown = static_cast<uint8_t *>(std::realloc(d->bytes, cap));
        if (!grown) ERREXIT(cinfo, JERR_FILE_WRITE);
        d->bytes = grown;
        d->capacity = cap;
    }
    std::memcpy(d->bytes + d->size, d->buffer, count);
    d->size += count;
}

void jpegDestInit(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<JpegMemoryDest *>(cinfo->dest);
    d->buffer = static_cast<JOCTET *>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, JPEG_IO_BUFFER_SIZE));
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = JPEG_IO_BUFFER_SIZE;
}

boolean jpegDestEmpty(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<JpegMemoryDest *>(cinfo->dest);
    destAppend(cinfo, JPEG_IO_BUFFER_SIZE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = JPEG_IO_BUFFER_SIZE;
    return TRUE;
}

void jpegDestTerm(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<JpegMemoryDest *>(cinfo->dest);
    destAppend(cinfo, JPEG_IO_BUFFER_SIZE - d->pub.free_in_buffer);
}

} // namespace

jpeg_error_mgr *jpegUseErrorManager(JpegErrorManager *manager) {
    jpeg_error_mgr *err = jpeg_std_error(&manager->pub);
    err->error_exit = jumpOnError;
    err->output_message = silentOutput; // warnings and traces go nowhere
    return err;
}

void jpegUseSource(j_decompress_ptr cinfo, FILE *stream, const uint8_t *data, size_t size) {
    auto *common = reinterpret_cast<j_common_ptr>(cinfo);
    auto *src = static_cast<JpegSource *>(cinfo->mem->alloc_small(common, JPOOL_PERMANENT, sizeof(JpegSource)));
    src->buffer = static_cast<JOCTET *>(cinfo->mem->alloc_small(common, JPOOL_PERMANENT, JPEG_IO_BUFFER_SIZE));
    src->stream = stream;
    src->data = data;
    src->size = data ? size : 0;
    src->offset = 0;
    src->startOfFile = TRUE;
    src->pub.init_source = jpegSourceInit;
    src->pub.fill_input_buffer = jpegSourceFill;
    src->pub.skip_input_data = jpegSourceSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = jpegSourceTerm;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
}

boolean jpegSkipTextMarker(j_decompress_ptr cinfo) {
    long length = readSourceByte(cinfo) << 8;
    length += readSourceByte(cinfo);
    length -= 2;
    if (length > 0) cinfo->src->skip_input_data(cinfo, length);
    return TRUE;
}

void jpegUseDest(j_compress_ptr cinfo, JpegMemoryDest *dest) {
    dest->pub.init_destination = jpegDestInit;
    dest->pub.empty_output_buffer = jpegDestEmpty;
    dest->pub.term_destination = jpegDestTerm;
    cinfo->dest = &dest->pub;
}
