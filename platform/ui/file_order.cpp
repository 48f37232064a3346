#include "platform/ui/file_order.h"

#include <QCollator>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace {

// The digits a name starts with, leading zeros left out; empty when it starts otherwise.
QStringView LeadingNumber(const QString& s) {
  qsizetype end = 0;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  qsizetype start = 0;
  while (start + 1 < end && s[start] == '0') ++start;
  return QStringView(s).mid(start, end - start);
}

// As the list sorts without us (the collator says "10" < "2" in the C locale).
int ListOrder(const QString& a, const QString& b) {
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator.compare(a, b);
}

class CNumberOrder : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& l, const QModelIndex& r) const override {
    const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!fs) return QSortFilterProxyModel::lessThan(l, r);
    const bool ld = fs->isDir(l), rd = fs->isDir(r);
    switch (l.column()) {
      case 1:  // size: folders, then files by size
        if (ld != rd) return ld;
        if (!ld && fs->size(l) != fs->size(r)) return fs->size(l) < fs->size(r);
        break;
      case 2:
        if (const int c = ListOrder(fs->type(l), fs->type(r))) return c < 0;
        break;
      case 3:
        if (fs->lastModified(l) != fs->lastModified(r)) return fs->lastModified(l) < fs->lastModified(r);
        break;
      default:
        if (ld != rd) return ld;
        break;
    }
    return CompareFileNames(fs->fileName(l), fs->fileName(r)) < 0;
  }
};

}  // namespace

int CompareFileNames(const QString& a, const QString& b) {
  const QStringView na = LeadingNumber(a), nb = LeadingNumber(b);
  if (!na.isEmpty() && !nb.isEmpty()) {
    // Same length of significant digits: the text order is the number order.
    if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
    if (const int c = na.compare(nb)) return c < 0 ? -1 : 1;
  }
  return ListOrder(a, b);
}

void ListInNumberOrder(QFileDialog& dlg) { dlg.setProxyModel(new CNumberOrder(&dlg)); }
