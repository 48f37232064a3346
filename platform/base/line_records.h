// Text lines kept as fixed-size records while nobody looks at them: a line is
// made into text only when it is shown or read. Adding one is a store and no
// call, which is what a traced search writes a hundred times.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

class CLineRecords {
 public:
  // Writes the line for (a, b) and its NUL, at most kFormattedCap chars.
  using LineFormat = int (*)(char* line, int a, int b);
  static constexpr int kFormattedCap = 32;

  // Set by the list the records belong to while lines may wait here.
  bool Keeping() const { return m_keeping; }
  void SetKeeping(bool keeping) { m_keeping = keeping; }

  // Something to hand over: lines, or a reset of the lines before them.
  bool Pending() const { return m_reset || !m_records.empty(); }
  // Whether the lines before these were to go first.
  bool WasReset() const { return m_reset; }

  void Reset() {
    m_records.clear();
    m_long.clear();
    m_reset = true;
  }
  void AddFormatted(LineFormat format, int a, int b) { m_records.push_back({format, a, b, {}}); }
  void AddText(const char* text) {
    Record& r = m_records.emplace_back();
    // Short texts in the record, longer ones beside it.
    for (std::size_t i = 0; i < sizeof r.text; ++i)
      if ((r.text[i] = text[i]) == '\0') return;
    r.a = int(m_long.size());
    r.b = int(std::strlen(text));
    m_long.append(text, std::size_t(r.b));
  }

  int Count() const { return int(m_records.size()); }
  bool IsFormatted(int i) const { return m_records[std::size_t(i)].format != nullptr; }
  // Line i's text, made in line (kFormattedCap chars) when it is a format call.
  std::string Text(int i) const {
    const Record& r = m_records[std::size_t(i)];
    if (r.format) {
      char line[kFormattedCap];
      return std::string(line, std::size_t(r.format(line, r.a, r.b)));
    }
    if (r.b >= 0) return m_long.substr(std::size_t(r.a), std::size_t(r.b));
    return std::string(r.text, strnlen(r.text, sizeof r.text));
  }
  LineFormat Format(int i) const { return m_records[std::size_t(i)].format; }
  int A(int i) const { return m_records[std::size_t(i)].a; }
  int B(int i) const { return m_records[std::size_t(i)].b; }

  // Everything handed over: nothing pending.
  void Clear() {
    m_records.clear();
    m_long.clear();
    m_reset = false;
  }

 private:
  struct Record {
    LineFormat format;  // null: a text
    int a = 0, b = -1;  // a text's place beside the records and its length; -1: in text
    char text[16];      // without its NUL when all 16 are used
  };
  std::vector<Record> m_records;
  std::string m_long;
  bool m_keeping = false, m_reset = false;
};
