/*
 * Applies a loaded language document to windows: a window is matched by its class name without
 * namespace, and each of its named components by object name, so translated captions, hints,
 * sizes, grid columns and combo texts replace the built-in ones. CollectComponents gathers a
 * window's own objects, skipping nested windows so that MDI children and dialogs get a pass of
 * their own. reloadAndLocalize reloads the file and reapplies it to every open top-level window
 * and MDI child.
 */
#include "app/shell/localizer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include "core/log_file.h"

namespace kvt {

namespace {

// The objects a window owns, in creation order: its controls, menus and actions, but not the
// windows inside it (MDI children, dialogs), which are translated as windows of their own.
void CollectComponents(QObject* parent, QList<QObject*>& components) {
  for (QObject* child : parent->children()) {
    // MDI sub-windows are not windows in isWindow's sense, so they are skipped by type; their
    // content is localized as a form of its own.
    if (qobject_cast<QMdiSubWindow*>(child)) continue;
    auto* widget = qobject_cast<QWidget*>(child);
    // Popup menus are windows too but belong to this window, so they and their actions are still
    // collected.
    if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget)) continue;
    components.append(child);
    CollectComponents(child, components);
  }
}

bool IsManagedByLayout(QWidget* widget) {
  QWidget* parent = widget->parentWidget();
  if (!parent) return false;
  // Any layout under the parent, nested ones included, counts, since findChildren searches
  // recursively.
  for (QLayout* layout : parent->findChildren<QLayout*>())
    if (layout->indexOf(widget) >= 0) return true;
  return false;
}

void SetCaption(QWidget* control, const QString& text) {
  // The checks run in order, so a button, label, group box or dock widget wins over the tab-page
  // and caption-property cases; other controls are left unchanged.
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (auto* dock = qobject_cast<QDockWidget*>(control)) {
    dock->setWindowTitle(text);
  } else if (auto* stack = qobject_cast<QStackedWidget*>(control->parentWidget())) {
    // A page of a tab widget: its caption is the tab's text.
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
      if (const int index = tabs->indexOf(control); index >= 0) tabs->setTabText(index, text);
  } else if (control->metaObject()->indexOfProperty("caption") >= 0) {
    // Our own captioned widgets (the collapsible panel).
    control->setProperty("caption", text);
  }
}

// "width", "height", "left", "top". Controls inside a layout cannot be placed: their width and
// height become minimum sizes (room for a longer translation), their position is left alone.
void SetDimension(QWidget* control, const QString& attribute, const QString& text, const QString& where) {
  bool ok = false;
  // Surrounding blanks are ignored: " 120 " gives 120, while "12o" fails and is only logged.
  const int value = text.trimmed().toInt(&ok);
  if (!ok) {
    // A typing error of the translator must not stop the window from working.
    WriteLog(QStringLiteral("Language file: \"%1\" is not a valid %2 of %3")
                 .arg(text, attribute, where)
                 .toStdString(),
             llWarning);
    return;
  }
  // For width 200 inside a layout the control gets minimum width 200 and may grow; outside one it
  // is resized to exactly 200 wide with its height kept.
  const bool managed = IsManagedByLayout(control);
  const QString name = attribute.toLower();
  if (name == "width") {
    managed ? control->setMinimumWidth(value) : control->resize(value, control->height());
  } else if (name == "height") {
    managed ? control->setMinimumHeight(value) : control->resize(control->width(), value);
  } else if (!managed && name == "left") {
    control->move(value, control->y());
  } else if (!managed && name == "top") {
    control->move(control->x(), value);
  }
}

QHeaderView* ColumnHeader(QAbstractItemView* grid) {
  if (auto* table = qobject_cast<QTableView*>(grid)) return table->horizontalHeader();
  if (auto* tree = qobject_cast<QTreeView*>(grid)) return tree->header();
  return nullptr;
}

void ApplyFields(QAbstractItemView* grid, const TLanguageElement& controlElement) {
  const TLanguageElement* fields = controlElement.child("Fields");
  QHeaderView* header = ColumnHeader(grid);
  // Without a Fields child, a table or tree header, or a model, nothing changes.
  if (!fields || !header || !grid->model()) return;
  QAbstractItemModel* model = grid->model();
  for (int column = 0; column < model->columnCount(); ++column) {
    // Fields are looked up by column index as text, so field id "2" describes the third column;
    // columns with no field keep their headers.
    const TLanguageElement* field = fields->childWithId(QString::number(column));
    if (!field) continue;
    if (field->hasAttribute("caption"))
      model->setHeaderData(column, Qt::Horizontal, field->attribute("caption"), Qt::DisplayRole);
    if (field->hasAttribute("width")) {
      bool ok = false;
      const int width = field->attribute("width").toInt(&ok);
      if (ok) header->resizeSection(column, width);
    }
  }
}

void ApplyStrings(QComboBox* combo, const TLanguageElement& controlElement) {
  const TLanguageElement* strings = controlElement.child("Strings");
  if (!strings) return;
  const int selected = combo->currentIndex();
  // Items are matched by position as in the grid fields; an item without a value attribute keeps
  // its text.
  for (int index = 0; index < combo->count(); ++index)
    if (const TLanguageElement* item = strings->childWithId(QString::number(index)))
      if (item->hasAttribute("value")) combo->setItemText(index, item->attribute("value"));
  combo->setCurrentIndex(selected);
}

void ApplyControl(QWidget* control, const TLanguageElement& element, const QString& where) {
  // Attribute names compare in lower case, so "Caption" and "CAPTION" both set the caption;
  // unknown attributes are ignored.
  for (const auto& [attribute, value] : element.attributes) {
    const QString name = attribute.toLower();
    if (name == "caption") {
      SetCaption(control, value);
    } else if (name == "hint") {
      control->setToolTip(value);
    } else if (name == "width" || name == "height" || name == "left" || name == "top") {
      // The form class and object name, joined by a dot, name the control in the warning about a
      // value that is not a number.
      SetDimension(control, name, value, where + "." + control->objectName());
    }
  }
  if (auto* grid = qobject_cast<QAbstractItemView*>(control)) ApplyFields(grid, element);
  if (auto* combo = qobject_cast<QComboBox*>(control)) ApplyStrings(combo, element);
}

}  // namespace

TLocalizer& TLocalizer::instance() {
  static TLocalizer localizer;
  return localizer;
}

QString TLocalizer::languageFileName() { return QString::fromStdString(DataFolder()) + "config.lng"; }

QString TLocalizer::loadLanguageFile() { return loadLanguageFile(languageFileName()); }

QString TLocalizer::loadLanguageFile(const QString& fileName) { return document_.load(fileName); }

QString TLocalizer::formClassName(const QObject* window) {
  // For a class named "a::B" the text after the last "::" gives "B"; a name without a namespace
  // stays as it is.
  QString name = QString::fromLatin1(window->metaObject()->className());
  const qsizetype separator = name.lastIndexOf("::");
  return separator >= 0 ? name.mid(separator + 2) : name;
}

void TLocalizer::localizeForm(QWidget* window) const {
  const QString className = formClassName(window);
  const TLanguageElement* form = document_.form(className);
  if (!form) return;
  window->setWindowTitle(form->attribute("CAPTION"));

  QList<QObject*> components;
  CollectComponents(window, components);
  for (QObject* component : components) {
    const QString name = component->objectName();
    // Unnamed objects cannot be matched to an element and are skipped.
    if (name.isEmpty()) continue;
    const TLanguageElement* element = form->childWithId(name);
    if (!element) continue;
    // Menu items take their CAPTION, blank when it is missing.
    if (auto* menu = qobject_cast<QMenu*>(component)) {
      menu->setTitle(element->attribute("CAPTION"));
    } else if (auto* action = qobject_cast<QAction*>(component)) {
      action->setText(element->attribute("CAPTION"));
    } else if (auto* control = qobject_cast<QWidget*>(component)) {
      ApplyControl(control, *element, className);
    }
  }
}

void TLocalizer::localizeGrid(QWidget* window, QAbstractItemView* grid) const {
  const TLanguageElement* form = document_.form(formClassName(window));
  const TLanguageElement* element = form ? form->childWithId(grid->objectName()) : nullptr;
  // Only the grid's Fields are applied, so this can be repeated after the grid's model changes
  // without touching other controls.
  if (element) ApplyFields(grid, *element);
}

QString TLocalizer::localizedString(const QString& className, const QString& name,
                                    const QString& text) const {
  return document_.message(className, name).value_or(text);
}

QString TLocalizer::localizedString(const QObject* component, const QString& name,
                                    const QString& text) const {
  return localizedString(formClassName(component), name, text);
}

QString TLocalizer::reloadAndLocalize() {
  const QString error = loadLanguageFile();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Top-level popup menus are skipped; they are translated with the window that owns them.
    if (qobject_cast<QMenu*>(window)) continue;
    localizeForm(window);
    // Windows inside MDI areas are localized by their inner widget's class, not by the
    // QMdiSubWindow frame.
    for (QMdiArea* area : window->findChildren<QMdiArea*>())
      for (QMdiSubWindow* child : area->subWindowList())
        if (child->widget()) localizeForm(child->widget());
  }
  // Windows are localized even when loading failed; the error is handed back to the caller.
  return error;
}

}  // namespace kvt
