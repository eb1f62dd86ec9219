#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kvt {

// A named list of accounts and domains used as one filter by the searches.
struct TGroup {
  QString Name;
  QStringList Items;
};

// The groups in order. Groups are shared so that a window holding one while another window
// deletes it from the list still reads valid items. User-interface thread only.
using TGroupList = std::vector<std::shared_ptr<TGroup>>;

// The application's one group list, loaded from "groups.dat" at start-up.
TGroupList& GroupList();
// "groups.dat" in the data folder.
QString GroupsFileName(const QString& dataFolder);

// Reads "[GROUP]", "NAME=" and "ITEM=" lines (keys trimmed and in any case, values trimmed,
// ";" comments and lines before the first group skipped; UTF-8, or Latin-1 when not valid UTF-8)
// into list, which is emptied first. A missing or unreadable file leaves the list empty,
// silently; a file with content but no group throws TError (it is no group list).
void LoadGroups(const QString& fileName, TGroupList& list);
// Replaces the file with the groups in order, as UTF-8, lines ended by CR LF. Throws TError when
// the file cannot be written.
void SaveGroups(const QString& fileName, const TGroupList& list);

// The items as one comma-separated text; an item with a space, a control character, a comma or
// a double quote is quoted with its quotes doubled (a lone empty item gives "").
QString GroupItemsText(const QStringList& items);
// Deletes the lines that are empty after trimming.
void RemoveBlankLines(QStringList& lines);

}  // namespace kvt
