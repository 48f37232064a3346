// Text lines kept as fixed-size records while nobody looks at them: a line is
// made into text only when it is shown or read. Adding one is a store and no
// call, which is what a traced search writes a hundred times.
#pragma once
#include <cstddef>
#include <cstdint>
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
    m_texts.clear();
    m_reset = true;
  }
  void AddFormatted(LineFormat format, int a, int b) { m_records.push_back({format, a, b}); }
  // A text that lasts as long as the program (a literal): kept by its address.
  void AddLiteral(const char* text) {
    const auto address = std::uint64_t(reinterpret_cast<std::uintptr_t>(text));
    m_records.push_back({&Literal, int(std::uint32_t(address)), int(std::uint32_t(address >> 32))});
  }
  // Any other text is copied beside the records.
  void AddText(const char* text) {
    const std::size_t len = std::strlen(text);
    m_records.push_back({nullptr, int(m_texts.size()), int(len)});
    m_texts.append(text, len);
  }

  int Count() const { return int(m_records.size()); }
  // Whether line i is a format call; else Text gives it.
  bool IsFormatted(int i) const {
    const LineFormat f = m_records[std::size_t(i)].format;
    return f != nullptr && f != &Literal;
  }
  LineFormat Format(int i) const { return m_records[std::size_t(i)].format; }
  int A(int i) const { return m_records[std::size_t(i)].a; }
  int B(int i) const { return m_records[std::size_t(i)].b; }
  // Line i's text.
  std::string Text(int i) const {
    const Record& r = m_records[std::size_t(i)];
    if (r.format == &Literal) return LiteralOf(r.a, r.b);
    if (r.format) {
      char line[kFormattedCap];
      return std::string(line, std::size_t(r.format(line, r.a, r.b)));
    }
    return m_texts.substr(std::size_t(r.a), std::size_t(r.b));
  }

  // Everything handed over: nothing pending.
  void Clear() {
    m_records.clear();
    m_texts.clear();
    m_reset = false;
  }

 private:
  struct Record {
    LineFormat format;  // null: a copied text, at a in m_texts, b chars
    int a, b;
  };
  static const char* LiteralOf(int low, int high) {
    return reinterpret_cast<const char*>(
        std::uintptr_t(std::uint64_t(std::uint32_t(low)) | std::uint64_t(std::uint32_t(high)) << 32));
  }
  // The mark of a literal's record, never called to format.
  static int Literal(char* line, int, int) {
    line[0] = '\0';
    return 0;
  }

  std::vector<Record> m_records;
  std::string m_texts;
  bool m_keeping = false, m_reset = false;
};
