// Test helper: reads a Paradox table through pxlib, an independent reader,
// and prints its fields and rows as lines of text:
//   pxcheck FILE.DB [FILE.MB]
// The first line lists NAME:TYPE:LEN, then one line per row with the values
// separated by '|' (null as "NULL", dates as serial day numbers, blobs as
// their length and text; in text a backslash, a line break and '|' are
// written \\, \n, \r and \|).
extern "C" {
#include <paradox.h>
// pxlib's own blob-file stream and header reader, exported by the library
// but not declared in its header.
pxstream_t* px_stream_new_file(pxdoc_t* doc, int mode, int close, FILE* fp);
mbhead_t* get_mb_head(pxblob_t* blob, pxstream_t* stream);
ssize_t px_mb_read(pxblob_t* blob, pxstream_t* stream, size_t len, void* buffer);
int px_mb_seek(pxblob_t* blob, pxstream_t* stream, long offset, int whence);
long px_mb_tell(pxblob_t* blob, pxstream_t* stream);
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
int gErrors = 0;
bool gNoBlobFile = true;
void onError(pxdoc_t*, int level, const char* msg, void*) {
  // Blobs outside the record are expected to fail without a blob file.
  if (gNoBlobFile && std::strstr(msg, "lob")) return;
  std::fprintf(stderr, "pxlib error %d: %s\n", level, msg);
  if (level != PX_Warning) ++gErrors;
}
// PX_set_blob_file of this pxlib build overruns a stack buffer while it
// lists the blocks of the blob file (a list only its writer needs) and
// aborts. This opens the blob file the same way without that list; reading
// the blobs is then pxlib's own code.
int openBlobFile(pxdoc_t* doc, const char* path) {
  FILE* fp = std::fopen(path, "rb");
  if (!fp) return -1;
  pxblob_t* blob = PX_new_blob(doc);
  if (!blob) return -1;
  pxstream_t* stream = px_stream_new_file(doc, pxfFileRead, 1, fp);
  if (!stream) return -1;
  blob->mb_stream = stream;
  blob->read = reinterpret_cast<size_t (*)(pxblob_t*, pxstream_t*, size_t, void*)>(px_mb_read);
  blob->seek = px_mb_seek;
  blob->tell = px_mb_tell;
  blob->mb_head = get_mb_head(blob, stream);
  if (!blob->mb_head) return -1;
  doc->px_blob = blob;
  return 0;
}

void printText(const char* s, int n) {
  for (int i = 0; i < n; ++i) {
    switch (s[i]) {
      case '\\': std::fputs("\\\\", stdout); break;
      case '\n': std::fputs("\\n", stdout); break;
      case '\r': std::fputs("\\r", stdout); break;
      case '|': std::fputs("\\|", stdout); break;
      default: std::putchar(s[i]);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gNoBlobFile = argc <= 2;
  PX_boot();
  pxdoc_t* doc = PX_new2(onError, nullptr, nullptr, nullptr);
  if (PX_open_file(doc, argv[1]) < 0) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  if (argc > 2 && openBlobFile(doc, argv[2]) < 0) {
    std::fprintf(stderr, "cannot open blob file %s\n", argv[2]);
    return 1;
  }
  if (std::getenv("PXCHECK_UTF8")) PX_set_targetencoding(doc, "UTF-8");
  int nf = PX_get_num_fields(doc);
  pxfield_t* fields = PX_get_fields(doc);
  for (int i = 0; i < nf; ++i)
    std::printf("%s%s:%d:%d", i ? "," : "", fields[i].px_fname, fields[i].px_ftype, fields[i].px_flen);
  std::printf("\n");
  // Without a blob file pxlib cannot read blobs that are not all in the
  // record; such values print as <blob>.
  std::vector<char> raw(static_cast<std::size_t>(PX_get_recordsize(doc)));
  int n = PX_get_num_records(doc);
  for (int r = 0; r < n; ++r) {
    std::vector<bool> outside(static_cast<std::size_t>(nf), false);
    if (argc <= 2 && PX_get_record(doc, r, raw.data())) {
      int off = 0;
      for (int i = 0; i < nf; ++i) {
        int t = fields[i].px_ftype;
        if (t == pxfMemoBLOb || t == pxfBLOb || t == pxfFmtMemoBLOb || t == pxfOLE || t == pxfGraphic) {
          const unsigned char* p = reinterpret_cast<unsigned char*>(raw.data()) + off + fields[i].px_flen - 10;
          unsigned size = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<unsigned>(p[7]) << 24);
          outside[static_cast<std::size_t>(i)] = size > static_cast<unsigned>(fields[i].px_flen - 10);
        }
        off += fields[i].px_flen;
      }
    }
    pxval_t** vals = PX_retrieve_record(doc, r);
    if (!vals) {
      std::printf("ROW %d UNREADABLE\n", r);
      ++gErrors;
      continue;
    }
    for (int i = 0; i < nf; ++i) {
      if (i) std::printf("|");
      pxval_t* v = vals[i];
      if (outside[static_cast<std::size_t>(i)]) {
        std::printf("<blob>");
      } else if (v->isnull) {
        std::printf("NULL");
      } else {
        switch (fields[i].px_ftype) {
          case pxfAlpha:
          case pxfMemoBLOb:
          case pxfFmtMemoBLOb:
            printText(v->value.str.val, v->value.str.len);
            break;
          case pxfBLOb:
          case pxfGraphic:
          case pxfOLE:
          case pxfBytes:
            std::printf("<%d bytes>", v->value.str.len);
            break;
          case pxfNumber:
          case pxfCurrency:
          case pxfTimestamp:
            std::printf("%.17g", v->value.dval);
            break;
          case pxfBCD:
            std::printf("%s", v->value.str.val);
            break;
          default:
            std::printf("%ld", v->value.lval);
        }
      }
    }
    std::printf("\n");
  }
  PX_close(doc);
  PX_delete(doc);
  return gErrors ? 1 : 0;
}
