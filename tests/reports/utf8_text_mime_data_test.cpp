// A text put on the clipboard as UTF-8 offers what QMimeData::setText of the same text offers.
#include "reports/utf8_text_mime_data.h"

#include <gtest/gtest.h>

namespace kvt {
namespace {

TEST(Utf8TextMimeData, OffersWhatSetTextOffers) {
  const QString texts[] = {"", "Duration\tlg_Error\n<12>\tOK", QString::fromUtf8("Zürich – 日本 😀\n\n")};
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    QMimeData plain;
    plain.setText(text);
    const TUtf8TextMimeData utf8(text.toUtf8());
    EXPECT_EQ(utf8.formats(), plain.formats());
    EXPECT_EQ(utf8.hasText(), plain.hasText());
    EXPECT_EQ(utf8.text(), text);
    // What other programs receive: the text's UTF-8 bytes.
    EXPECT_EQ(utf8.data("text/plain"), plain.data("text/plain"));
    EXPECT_EQ(utf8.data("text/html"), plain.data("text/html"));
    EXPECT_FALSE(utf8.hasHtml());
  }
}

}  // namespace
}  // namespace kvt
