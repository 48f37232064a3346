// The order of the file chooser's list: numbered names by their numbers.
#pragma once
#include <QString>

class QFileDialog;

// Names that both start with digits go by the value of those digits (2 before
// 10); the rest, and names of one number, go as the list has always put them:
// letters without regard to case. Negative, zero or positive.
int CompareFileNames(const QString& a, const QString& b);

// Lets the chooser's own list (not a desktop's chooser) sort by CompareFileNames,
// folders still first.
void ListInNumberOrder(QFileDialog& dlg);
