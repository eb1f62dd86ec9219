#pragma once

#include <QString>

#include "reports/language_document.h"

class QAbstractItemView;
class QObject;
class QWidget;

namespace kvt {

// Translates windows and messages from the optional language file "config.lng" in the data
// folder. Every window calls LocalizeForm(this) at the end of its own (most derived) constructor;
// the file's window element is found by the window's class name without namespace
// ("Tfrm_Options"), its controls and menu items by their object names.
// All member functions are to be called from the user-interface thread only.
class TLocalizer {
 public:
  static TLocalizer& instance();

  // Reads "config.lng" of the data folder (or the given file) when it exists; a missing file
  // leaves the document as it was (empty at start-up). On a syntax error the part read so far is
  // kept and the parser's message returned for the caller to show; "" otherwise.
  QString loadLanguageFile();
  QString loadLanguageFile(const QString& fileName);
  static QString languageFileName();
  // Forgets the file read, as before the first load (tests start each case untranslated).
  void unloadLanguageFile() { document_.clear(); }

  // Applies the window's element: its caption (blank when the element has none), then for each
  // control found by name "caption", "width", "height", "left", "top" and "hint" (tooltip),
  // grid column titles and widths ("Fields"), combo items ("Strings", the selection kept), and
  // the CAPTION of menu items. A window without an element keeps its designed texts. Applying
  // twice equals applying once.
  void localizeForm(QWidget* window) const;
  // Applies a grid's "Fields" again, for windows that give the grid its model after creation.
  void localizeGrid(QWidget* window, QAbstractItemView* grid) const;

  // The message's VALUE under the window class's STRINGS, or text unchanged when the file has
  // none (callers pass the built-in English text).
  QString localizedString(const QString& className, const QString& name, const QString& text) const;
  QString localizedString(const QObject* component, const QString& name, const QString& text) const;

  // Ctrl+F9: reads the file again and applies it to every open window (top-level windows and
  // MDI children). Returns the parser's message as loadLanguageFile does.
  QString reloadAndLocalize();

  // The class name the language file knows a window by: the meta-object's, without namespace.
  static QString formClassName(const QObject* window);

  const TLanguageDocument& document() const { return document_; }

 private:
  TLanguageDocument document_;
};

// Shorthands for windows.
inline void LocalizeForm(QWidget* window) { TLocalizer::instance().localizeForm(window); }
inline QString LocalizedString(const QObject* component, const QString& name, const QString& text) {
  return TLocalizer::instance().localizedString(component, name, text);
}
inline QString LocalizedString(const QString& className, const QString& name, const QString& text) {
  return TLocalizer::instance().localizedString(className, name, text);
}

}  // namespace kvt
