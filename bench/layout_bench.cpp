// Layout speed: a one-line paragraph of 1 MB, a body of 100,000 lines and
// one of 10,000,000 line feeds, each laid out into a document and finished.
// Prints the wall time of each.
#include <chrono>
#include <cstdio>
#include <string>

#include "pdfout/layout.h"
#include "pdfout/pdf_document.h"

namespace {

template <class F>
double seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const char* name, const std::string& body) {
  std::size_t bytes = 0;
  std::size_t pages = 0;
  const double t = seconds([&] {
    vestrim::pdfout::PdfDocument doc;
    vestrim::pdfout::add_section(doc, {}, body, {}, {}, {});
    pages = doc.pages.size();
    bytes = std::move(doc).finish("bench").size();
  });
  std::printf("%-28s %9zu bytes in, %6zu pages, %10zu bytes out: %.3f s\n", name, body.size(), pages, bytes, t);
}

}  // namespace

int main() {
  std::string words;
  while (words.size() < (1u << 20)) words += "lorem ipsum dolor sit amet ";
  run("1 MB one-line paragraph", words);

  std::string unbroken(1u << 20, 'x');
  run("1 MB word without blanks", unbroken);

  std::string greek;
  while (greek.size() < (1u << 20)) greek += "\xCE\xB1\xCE\xB2\xCE\xB3 \xE6\x97\xA5\xE6\x9C\xAC ";
  run("1 MB Greek and CJK paragraph", greek);

  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "A line of an ordinary message body, short enough to fit.\n";
  run("100,000 lines", lines);

  run("10,000,000 line feeds", std::string(10'000'000, '\n'));
  return 0;
}
