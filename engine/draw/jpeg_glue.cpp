/*
 * Connects libjpeg to this engine through callbacks: fatal errors become a longjmp, input arrives
 * in 4096-byte pieces from memory or a stream, and output collects in a growing heap block. Each
 * callback casts the library's struct pointer back to the larger struct around it, which holds
 * because `pub` is the first member. The source counts the real bytes it has delivered, and the
 * warning handler compares that count with the picture's size to decide whether a cut-off image is
 * finished or abandoned. The error manager comes first, since creating a codec object can already
 * fail.
 */
#include "draw/jpeg_glue.h"

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include <jerror.h>

namespace {

void silentOutput(j_common_ptr) {}

// The owner must have called setjmp on `jump` before any library call. The frames in between are
// dropped without running destructors.
void jumpOnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrorManager *>(cinfo->err)->jump, 1); }

struct JpegSource {
    jpeg_source_mgr pub;
    FILE *stream;
    const uint8_t *data;
    size_t size;
    size_t offset;
    JOCTET *buffer;
    boolean startOfFile;
    uint64_t given; // bytes handed to the library so far
};

// Eight times the pixels Huffman-coded data makes of a byte at most (one bit
// for a block's DC, 64 pixels): a cut-off picture claiming more of the data
// that is there is not finished from it.
constexpr uint64_t CUT_PIXELS_PER_BYTE_MAX = 4096;

// Whole-number division: 1000 x 1000 pixels give 244, so 243 bytes are too few and 244 are enough.
// Below 4096 pixels the quotient is 0 and nothing is too short.
bool cutTooShort(j_decompress_ptr cinfo, uint64_t given) {
    const uint64_t pixels = static_cast<uint64_t>(cinfo->image_width) * cinfo->image_height;
    return pixels / CUT_PIXELS_PER_BYTE_MAX > given;
}

void jpegSourceInit(j_decompress_ptr cinfo) { reinterpret_cast<JpegSource *>(cinfo->src)->startOfFile = TRUE; }

boolean jpegSourceFill(j_decompress_ptr cinfo);

// Warnings go nowhere, but the data ending (or a marker cutting a scan short)
// before a picture it cannot fill ends the decoding.
void emitOrStop(j_common_ptr common, int level) {
    // Negative levels are warnings; the rest are trace messages.
    if (level >= 0) return;
    ++common->err->num_warnings;
    if (!common->is_decompressor) return;
    const int code = common->err->msg_code;
    if (code != JWRN_JPEG_EOF && code != JWRN_HIT_MARKER) return;
    auto *cinfo = reinterpret_cast<j_decompress_ptr>(common);
    // Only this source has a `given` count behind its pointer, so the callback is compared before
    // the cast.
    if (!cinfo->src || cinfo->src->fill_input_buffer != jpegSourceFill) return;
    if (cutTooShort(cinfo, reinterpret_cast<JpegSource *>(cinfo->src)->given)) ERREXIT(cinfo, JERR_INPUT_EOF);
}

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
        // No data at all is an error, because there is no header to finish a picture from.
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A cut-off image ends here; the library finishes it with what it has.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        // WARNMS may already have jumped out through emitOrStop. Otherwise an invented
        // end-of-image marker stops the decoder; its two bytes are not counted in `given`.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        src->given += n;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = FALSE;
    return TRUE;
}

// Uses up whole buffers first: skipping 5000 with 1000 left takes those, refills with 4096 and
// skips 4000, leaving 96. Past the end of the data each refill still brings two bytes, so the loop
// ends.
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
    // A refill leaves at least two bytes or jumps away, so the decrement cannot wrap.
    if (src->bytes_in_buffer == 0) src->fill_input_buffer(cinfo);
    --src->bytes_in_buffer;
    return *src->next_input_byte++;
}

void destAppend(j_compress_ptr cinfo, size_t count) {
    auto *d = reinterpret_cast<JpegMemoryDest *>(cinfo->dest);
    if (d->size + count > d->capacity) {
        // Starts at 4096 and doubles, so the number of copies stays small as the output grows.
        size_t cap = d->capacity ? d->capacity * 2 : JPEG_IO_BUFFER_SIZE;
        while (cap < d->size + count) cap *= 2;
        auto *grown = static_cast<uint8_t *>(std::realloc(d->bytes, cap));
        // A failed realloc leaves the old block in `bytes`, where the owner still finds it to
        // free; ERREXIT does not return.
        if (!grown) ERREXIT(cinfo, JERR_FILE_WRITE);
        d->bytes = grown;
        d->capacity = cap;
    }
    std::memcpy(d->bytes + d->size, d->buffer, count);
    d->size += count;
}

void jpegDestInit(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<JpegMemoryDest *>(cinfo->dest);
    // This staging buffer belongs to the library's image pool and goes with it, while `bytes`
    // outlives the compression.
    d->buffer = static_cast<JOCTET *>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, JPEG_IO_BUFFER_SIZE));
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = JPEG_IO_BUFFER_SIZE;
}

boolean jpegDestEmpty(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<JpegMemoryDest *>(cinfo->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says.
    destAppend(cinfo, JPEG_IO_BUFFER_SIZE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = JPEG_IO_BUFFER_SIZE;
    return TRUE;
}

void jpegDestTerm(j_compress_ptr cinfo) {
    auto *d = reinterpret_cast<JpegMemoryDest *>(cinfo->dest);
    // Only the used part is left to append: with 4000 bytes free, 96 are written.
    destAppend(cinfo, JPEG_IO_BUFFER_SIZE - d->pub.free_in_buffer);
}

} // namespace

// Needs the header read first, for the dimensions and arith_code. A file counts with its full
// length, wherever the stream stands now.
bool jpegDataCanFill(j_decompress_ptr cinfo) {
    if (cinfo->arith_code) return true;
    const auto *src = reinterpret_cast<const JpegSource *>(cinfo->src);
    uint64_t bytes = src->size;
    struct stat st {};
    if (src->stream && fstat(fileno(src->stream), &st) == 0 && st.st_size > 0)
        bytes = static_cast<uint64_t>(st.st_size);
    else if (src->stream) return true; // a stream of unknown length
    return !cutTooShort(cinfo, bytes);
}

jpeg_error_mgr *jpegUseErrorManager(JpegErrorManager *manager) {
    jpeg_error_mgr *err = jpeg_std_error(&manager->pub);
    err->error_exit = jumpOnError;
    err->output_message = silentOutput; // warnings and traces go nowhere
    err->emit_message = emitOrStop;
    return err;
}

// The source lives in the permanent pool until the decompressor is destroyed, so the decompressor
// must exist already. Pool memory is not zeroed, hence every field is set.
void jpegUseSource(j_decompress_ptr cinfo, FILE *stream, const uint8_t *data, size_t size) {
    auto *common = reinterpret_cast<j_common_ptr>(cinfo);
    auto *src = static_cast<JpegSource *>(cinfo->mem->alloc_small(common, JPOOL_PERMANENT, sizeof(JpegSource)));
    src->buffer = static_cast<JOCTET *>(cinfo->mem->alloc_small(common, JPOOL_PERMANENT, JPEG_IO_BUFFER_SIZE));
    src->stream = stream;
    src->data = data;
    src->size = data ? size : 0;
    src->offset = 0;
    src->startOfFile = TRUE;
    src->given = 0;
    src->pub.init_source = jpegSourceInit;
    src->pub.fill_input_buffer = jpegSourceFill;
    src->pub.skip_input_data = jpegSourceSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = jpegSourceTerm;
    // An empty buffer makes the first read call the fill callback.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
}

boolean jpegSkipTextMarker(j_decompress_ptr cinfo) {
    long length = readSourceByte(cinfo) << 8;
    length += readSourceByte(cinfo);
    // The marker's length counts its own two bytes: 00 10 is 16, so 14 are skipped.
    length -= 2;
    if (length > 0) cinfo->src->skip_input_data(cinfo, length);
    return TRUE;
}

// Sets callbacks only; the caller must hand in zeroed bytes, size and capacity, and later free
// bytes.
void jpegUseDest(j_compress_ptr cinfo, JpegMemoryDest *dest) {
    dest->pub.init_destination = jpegDestInit;
    dest->pub.empty_output_buffer = jpegDestEmpty;
    dest->pub.term_destination = jpegDestTerm;
    cinfo->dest = &dest->pub;
}
