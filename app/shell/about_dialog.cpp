/*
 * Builds the about box in a fixed-width dialog: a logo, the product name painted with a one-pixel
 * shadow, a version line, maker and legal labels, and a Close button. The version marker in the
 * description is replaced only after the form is localized, so the number goes into whatever text
 * the label then holds. showAbout runs the box modally on the stack.
 */
#include "app/shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/localizer.h"
#include "app/shell/toolbar_icons.h"

namespace kvt {

namespace {

// One name is both measured and painted by the title widget, so its size always fits its text.
const char* const kProductName = "Orlix Log Analyzer";

// The product name, drawn twice one pixel apart for a shadow.
class TShadowTitle : public QWidget {
 public:
  explicit TShadowTitle(QWidget* parent) : QWidget(parent) {
    QFont titleFont = font();
    titleFont.setPixelSize(26);
    titleFont.setBold(true);
    setFont(titleFont);
    // The minimum size is the text's width and height plus 4 pixels, which leaves room for the
    // shadow's 1-pixel offset.
    setMinimumSize(fontMetrics().horizontalAdvance(kProductName) + 4, fontMetrics().height() + 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The shadow is drawn first, one pixel right and down, in translucent black; the blue text is
    // then drawn over it.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, kProductName);
    p.setPen(QColor(0x1d, 0x4f, 0x91));
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, kProductName);
  }
};

}  // namespace

QString FileVersionText(const QString& version) {
  QStringList parts = version.split('.', Qt::SkipEmptyParts);
  while (parts.size() < 4) parts.append("0");
  return parts.mid(0, 4).join('.');
}

Tfrm_About::Tfrm_About(QWidget* parent, const QString& version) : QDialog(parent) {
  setObjectName("frm_About");
  setWindowTitle("About Orlix Log Analyzer");

  auto* logo = new QLabel(this);
  logo->setObjectName("imgLogo");
  logo->setPixmap(LogoPixmap(72));
  logo->setAlignment(Qt::AlignTop);

  auto* title = new TShadowTitle(this);
  title->setObjectName("lbTitle");

  lbDescription = new QLabel("Version VER_NUM\nLog analysis and reports for the Orlix Mail Server.", this);
  lbDescription->setObjectName("lbDescription");
  // Selectable with the mouse, so the version can be copied.
  lbDescription->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* lbMaker = new QLabel("<b>Tavelin</b><br>Mail server tools", this);
  lbMaker->setObjectName("lbMaker");

  auto* lbLegal = new QLabel(
      "This program is protected by copyright law. Unauthorized reproduction or distribution of "
      "this program, or any portion of it, is not permitted.",
      this);
  lbLegal->setObjectName("lbLegal");
  lbLegal->setWordWrap(true);
  lbLegal->setStyleSheet("color: #7a8391;");

  auto* buttons = new QDialogButtonBox(this);
  // Close has the reject role, so a click emits rejected, which is connected to reject. As the
  // default button it also answers Enter.
  QPushButton* btClose = buttons->addButton("Close", QDialogButtonBox::RejectRole);
  btClose->setObjectName("btClose");
  btClose->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* text = new QVBoxLayout;
  text->setSpacing(8);
  text->addWidget(title);
  text->addWidget(lbDescription);
  text->addSpacing(4);
  text->addWidget(lbMaker);
  text->addSpacing(4);
  text->addWidget(lbLegal);

  auto* body = new QHBoxLayout;
  body->setSpacing(18);
  body->addWidget(logo, 0, Qt::AlignTop);
  body->addLayout(text, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(22, 20, 22, 14);
  layout->addLayout(body);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  // The width is fixed at 460, and the legal label word-wraps within it.
  setFixedWidth(460);

  LocalizeForm(this);
  // Done after LocalizeForm, so the marker has to survive in the localized text for the number to
  // appear.
  lbDescription->setText(lbDescription->text().replace("VER_NUM", FileVersionText(version)));
}

void Tfrm_About::showAbout(QWidget* parent) {
  // On the stack: exec blocks until the box is closed, and the box is destroyed on return.
  Tfrm_About box(parent);
  box.exec();
}

}  // namespace kvt
