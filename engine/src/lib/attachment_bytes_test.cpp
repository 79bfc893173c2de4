// A PDF hands every attachment back as the sender wrote it. The line break
// in front of a delimiter line belongs to the delimiter (RFC 2046 §5.1.1);
// every other byte of a part is the part's, whatever its transfer encoding,
// in files stored with CR LF and with LF line ends alike, and also when no
// blank line stands between a part's headers and its body.

#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/engine.h"
#include "lib/render_eml.h"
#include "lib/test_embedded_files.h"
#include "lib/test_temp_dir.h"
#include "pdfout/pdf_document.h"
#include "pdfout/test_support.h"

namespace vestrim::lib {
namespace {

namespace fs = std::filesystem;
using pdfout::testing::have_tool;
using pdfout::testing::run_tool;
using testing::TempDir;
using testing::write_file;

struct Attachment {
  std::string name;
  std::string type;      // Content-Type
  std::string encoding;  // Content-Transfer-Encoding; empty: no such header
  std::string body;      // as written, up to the delimiter's line break
  std::string bytes;     // the file the sender attached
  bool blank_line = true;  // between the part's headers and its body
};

// Written with LF line ends; `with_crlf` gives the CR LF form.
const std::vector<Attachment>& attachments() {
  static const std::vector<Attachment> all = {
      {"7bit-no-break.txt", "text/plain", "7bit", "this is the data", "this is the data"},
      {"7bit-one-break.txt", "text/plain", "7bit", "this is the data\n", "this is the data\n"},
      {"8bit-two-breaks.txt", "text/plain", "8bit", "caf\xC3\xA9\n\n", "caf\xC3\xA9\n\n"},
      {"no-encoding.asc", "application/pgp-signature", "", "-----END PGP SIGNATURE-----\n",
       "-----END PGP SIGNATURE-----\n"},
      {"unrecognised.hqx", "application/mac-binhex40", "x-binhex", ":!!!:\n", ":!!!:\n"},
      {"binary-crlf.bin", "application/octet-stream", "binary", std::string("\x00\x01\xFF\r\n", 5),
       std::string("\x00\x01\xFF\r\n", 5)},
      {"binary-lone-cr.bin", "application/octet-stream", "binary", "x\r", "x\r"},
      {"qp-no-break.ics", "text/calendar", "quoted-printable", "END:VCALENDAR", "END:VCALENDAR"},
      {"qp-one-break.ics", "text/calendar", "quoted-printable", "END:VCALENDAR\n", "END:VCALENDAR\n"},
      {"qp-two-breaks.txt", "text/plain", "quoted-printable", "a=3Db\n\n", "a=b\n\n"},
      {"qp-soft-break.txt", "text/plain", "quoted-printable", "no final break=\n", "no final break"},
      {"base64-no-break.txt", "text/plain", "base64", "SGk=", "Hi"},
      {"base64-one-break.txt", "text/plain", "base64", "SGkNCg==", "Hi\r\n"},
      {"base64-two-breaks.txt", "text/plain", "base64", "SGkNCg0K", "Hi\r\n\r\n"},
      {"attached-message.eml", "message/rfc822", "", "Subject: inner\n\nhello\n", "Subject: inner\n\nhello\n"},
      {"no-blank-line.zip", "application/x-zip-compressed", "base64", "UEsDBHppcCBk\nYXRhAP8NCg==\n",
       std::string("PK\x03\x04zip data\x00\xFF\r\n", 16), false},
  };
  return all;
}

// Every LF without a CR before it becomes CR LF.
std::string with_crlf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The message, its lines ending in CR LF or LF: a quoted-printable body that
// ends in two line breaks, then every attachment.
std::string message(bool crlf) {
  const std::string_view eol = crlf ? "\r\n" : "\n";
  const auto text = [&](std::string_view lf_text) { return crlf ? with_crlf(lf_text) : std::string(lf_text); };
  std::string m = text(
      "From: Ann <ann@example.org>\nSubject: bytes\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nsee attached\n\n");
  for (const Attachment& a : attachments()) {
    std::string headers = fmt::format("--b\nContent-Type: {}\n", a.type);
    if (!a.encoding.empty()) headers += fmt::format("Content-Transfer-Encoding: {}\n", a.encoding);
    if (a.type != "message/rfc822") headers += fmt::format("Content-Disposition: attachment; filename={}\n", a.name);
    if (a.blank_line) headers += "\n";
    m += fmt::format("{}{}{}", eol, text(headers), text(a.body));
  }
  return m + fmt::format("{}--b--{}", eol, eol);
}

TEST(AttachmentBytes, EveryAttachmentIsSavedAsTheSenderWroteIt) {
  if (!have_tool("pdfdetach") || !have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
  for (const bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    const std::string eml = message(crlf);

    pdfout::PdfDocument doc;
    const Section section = render_eml(std::span(reinterpret_cast<const std::uint8_t*>(eml.data()), eml.size()), doc);
    EXPECT_EQ(section.body, "see attached");  // its line breaks at the end not shown

    TempDir root;
    write_file(root / "bytes.eml", eml);
    MemoryLog log;
    ASSERT_TRUE(std::holds_alternative<RunReport>(run((root / "bytes.eml").string(), (root / "out").string(), log)))
        << log.text();
    const fs::path pdf = fs::directory_iterator(root / "out")->path();
    const std::map<std::string, std::string> saved = testing::saved_files(pdf, root / "saved");
    const std::string page = run_tool("pdftotext -enc UTF-8 '" + pdf.string() + "' -").output;
    EXPECT_EQ(saved.size(), attachments().size());
    for (const Attachment& a : attachments()) {
      const std::string bytes = crlf ? with_crlf(a.bytes) : a.bytes;
      const auto it = saved.find(a.name);
      ASSERT_NE(it, saved.end()) << a.name;
      EXPECT_EQ(it->second, bytes) << a.name;
      const std::string line = fmt::format("{} ({}, {} bytes)", a.name, a.type, bytes.size());
      EXPECT_NE(page.find(line), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace vestrim::lib
