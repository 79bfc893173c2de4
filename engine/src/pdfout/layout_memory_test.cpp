// How much heap the layout of a section holds at once.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "base/testing/heap_count.h"
#include "pdfout/layout.h"
#include "pdfout/pdf_document.h"

namespace vestrim::pdfout {
namespace {

// A body of two million line feeds lays out to no page at all; holding a
// line record for each of them first would take some hundred megabytes.
TEST(LayoutMemory, BlankLinesAreNotHeldAsAList) {
  const std::string body(2'000'000, '\n');
  PdfDocument doc;
  vestrim::testing::start_heap_count();
  add_section(doc, {}, body, {}, {}, {});
  const std::size_t peak = vestrim::testing::stop_heap_count();
  EXPECT_LT(peak, std::size_t{4} << 20) << "peak heap during layout: " << peak;
  EXPECT_EQ(doc.pages.size(), 1u);  // the rule
}

}  // namespace
}  // namespace vestrim::pdfout
