// Test helper: writes a Paradox table with pxlib, an independent writer:
//   pxwrite FILE.DB FILE.MB
// Fields NAME A20, QTY N, S S, L I, BORN D, OK L, NOTE M10 (cp866); three
// rows: one with every field set (NOTE a memo of 3000 'm'), one blank, one
// with some fields set (NOTE "short").
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  PX_boot();
  pxdoc_t* doc = PX_new();
  const char* names[] = {"NAME", "QTY", "S", "L", "BORN", "OK", "NOTE"};
  const char types[] = {pxfAlpha, pxfNumber, pxfShort, pxfLong, pxfDate, pxfLogical, pxfMemoBLOb};
  const int lens[] = {20, 8, 2, 4, 4, 1, 20};
  // pxlib takes the field list and frees it.
  auto* fields = static_cast<pxfield_t*>(std::calloc(7, sizeof(pxfield_t)));
  int off[8] = {0};
  for (int i = 0; i < 7; ++i) {
    fields[i].px_fname = strdup(names[i]);
    fields[i].px_ftype = types[i];
    fields[i].px_flen = lens[i];
    off[i + 1] = off[i] + lens[i];
  }
  if (PX_create_file(doc, fields, 7, argv[1], pxfFileTypNonIndexDB) < 0) return 1;
  PX_set_value(doc, "codepage", 866);
  if (PX_set_blob_file(doc, argv[2]) < 0) return 1;
  std::vector<char> rec(static_cast<std::size_t>(PX_get_recordsize(doc)));
  std::string memo(3000, 'm');
  char name[] = "\x8A\xA8\xF5\xA2";  // Київ in cp866
  char a[] = "a";
  char shortMemo[] = "short";
  for (int r = 0; r < 3; ++r) {
    std::fill(rec.begin(), rec.end(), 0);
    char* d = rec.data();
    if (r == 0) {
      PX_put_data_alpha(doc, d + off[0], 20, name);
      PX_put_data_double(doc, d + off[1], 8, -12.25);
      PX_put_data_short(doc, d + off[2], 2, -7);
      PX_put_data_long(doc, d + off[3], 4, 100000);
      PX_put_data_long(doc, d + off[4], 4, 738945);  // 2024-02-29
      PX_put_data_byte(doc, d + off[5], 1, 1);
      PX_put_data_blob(doc, d + off[6], 20, memo.data(), static_cast<int>(memo.size()));
    } else if (r == 2) {
      PX_put_data_alpha(doc, d + off[0], 20, a);
      PX_put_data_double(doc, d + off[1], 8, 0.5);
      PX_put_data_short(doc, d + off[2], 2, 0);
      PX_put_data_byte(doc, d + off[5], 1, 0);
      PX_put_data_blob(doc, d + off[6], 20, shortMemo, 5);
    }
    if (PX_put_record(doc, d) < 0) return 1;
  }
  PX_close(doc);
  PX_delete(doc);
  return 0;
}
