/*
 * Holds query results compactly: TResultRowsBuilder encodes each QVariant as a one-byte tag
 * followed by a payload into the current block's byte buffer, records where each row starts, and
 * seals the block at a row or byte bound. TResultRows keeps the sealed blocks as shared,
 * unchangeable pointers together with running row totals, so appending shares blocks instead of
 * copying them, and finding a row is a binary search followed by a step to the row's start offset.
 * TReader decodes values one after another; its skip steps over a value without building it. Types
 * without a compact encoding go through QDataStream.
 */
#include "db/result_rows.h"

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <utility>

namespace kvt {

namespace {

// A block is sealed (and its buffer trimmed) at this many rows or bytes, so every row starts
// below 4 GB of its block and a trimmed copy stays short.
constexpr qsizetype kBlockRows = 4096;
// This is 1,048,576 bytes. endRow seals as soon as the buffer reaches this size, so every row
// starts below it; a single long row may still run past it.
constexpr std::size_t kBlockBytes = 1 << 20;

enum TTag : unsigned char {
  kInvalid,  // QVariant()
  kNull,     // a NULL of a type: the type's id follows
  kFalse,
  kTrue,
  kInt,         // zigzag varint
  kUInt,        // varint
  kLongLong,    // zigzag varint
  kULongLong,   // varint
  kDouble,      // its 8 bytes
  kLatin1,      // length, then one byte a character
  kUtf16,       // length in characters, then two bytes each
  kNullString,  // a QString() that is not a NULL of the database
  kBytes,       // length, then the bytes
  kNullBytes,
  kDate,           // zigzag varint Julian day
  kTime,           // varint milliseconds of the day
  kLocalDateTime,  // zigzag varint milliseconds since the epoch
  kUtcDateTime,
  kStream,  // length, then the QVariant as QDataStream writes it
};

// For example, 0, -1, 1 and -2 map to 0, 1, 2 and 3, so small negative numbers stay one-byte
// varints; v >> 63 is all ones for a negative v.
std::uint64_t zigzag(qint64 v) { return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63); }
// The inverse: 3 becomes 1 ^ -1 = -2, and 2 becomes 1 ^ 0 = 1.
qint64 unzigzag(std::uint64_t v) { return qint64(v >> 1) ^ -qint64(v & 1); }

class TWriter {
 public:
  explicit TWriter(std::string& out) : out_(out) {}
  void tag(TTag t) { out_.push_back(char(t)); }
  // Seven bits per byte, lowest first, with the high bit set on every byte except the last: 300 is
  // written as 0xAC, 0x02.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(char(v | 0x80));
      v >>= 7;
    }
    out_.push_back(char(v));
  }
  void raw(const void* data, std::size_t size) { out_.append(static_cast<const char*>(data), size); }
  void sized(TTag t, const char* data, qsizetype size) {
    tag(t);
    varint(std::uint64_t(size));
    raw(data, std::size_t(size));
  }
  // Assumes Latin-1 and writes one byte per character; at the first character above 0xFF it cuts
  // back to mark and writes two bytes per character instead. "abc" takes 5 bytes: the tag, the
  // length 3, and then the characters.
  void text(const QString& s) {
    if (s.isNull()) return tag(kNullString);
    const std::size_t mark = out_.size();
    const qsizetype n = s.size();
    tag(kLatin1);
    varint(std::uint64_t(n));
    const std::size_t at = out_.size();
    // Grown once to the full length and filled by index, which avoids a push_back for each
    // character.
    out_.resize(at + std::size_t(n));
    const ushort* chars = s.utf16();
    char* dest = out_.data() + at;
    for (qsizetype i = 0; i < n; ++i) {
      if (chars[i] > 0xff) {
        out_.resize(mark);
        tag(kUtf16);
        varint(std::uint64_t(n));
        return raw(chars, std::size_t(n) * 2);
      }
      dest[i] = char(chars[i]);
    }
  }
  // Used for every value that has no compact tag; it costs a QByteArray and the stream's own
  // framing.
  void stream(const QVariant& value) {
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << value;
    sized(kStream, bytes.constData(), bytes.size());
  }

 private:
  std::string& out_;
};

class TReader {
 public:
  TReader(const char* at, const char* end) : at_(at), end_(end) {}
  bool atEnd() const { return at_ >= end_; }
  // Reads 7 bits per byte, lowest first, until a byte below 0x80 ends the number; the same layout
  // that TWriter::varint writes.
  std::uint64_t varint() {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(*at_++);
      v |= std::uint64_t(byte & 0x7f) << shift;
      if (byte < 0x80) return v;
    }
  }
  const char* take(std::size_t size) {
    const char* data = at_;
    at_ += size;
    return data;
  }

  QVariant value() {
    const auto t = TTag(static_cast<unsigned char>(*at_++));
    switch (t) {
      case kInvalid:
        return {};
      case kNull:
        // A database NULL comes back as a null QVariant of the stored type id.
        return QVariant(QMetaType(int(varint())));
      case kFalse:
        return false;
      case kTrue:
        return true;
      case kInt:
        return int(unzigzag(varint()));
      case kUInt:
        return uint(varint());
      case kLongLong:
        return qlonglong(unzigzag(varint()));
      case kULongLong:
        return qulonglong(varint());
      case kDouble: {
        double d;
        std::memcpy(&d, take(sizeof d), sizeof d);
        return d;
      }
      case kLatin1: {
        const auto n = qsizetype(varint());
        return QString::fromLatin1(take(std::size_t(n)), n);
      }
      case kUtf16: {
        const auto n = qsizetype(varint());
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), take(std::size_t(n) * 2), std::size_t(n) * 2);
        return s;
      }
      case kNullString:
        return QString();
      case kBytes: {
        const auto n = qsizetype(varint());
        return QByteArray(take(std::size_t(n)), n);
      }
      case kNullBytes:
        return QByteArray();
      case kDate:
        return QDate::fromJulianDay(unzigzag(varint()));
      case kTime:
        return QTime::fromMSecsSinceStartOfDay(int(varint()));
      case kLocalDateTime:
        return QDateTime::fromMSecsSinceEpoch(unzigzag(varint()), Qt::LocalTime);
      case kUtcDateTime:
        return QDateTime::fromMSecsSinceEpoch(unzigzag(varint()), Qt::UTC);
      case kStream: {
        const auto n = qsizetype(varint());
        // fromRawData does not copy: bytes point into the block, which outlives this read.
        QByteArray bytes = QByteArray::fromRawData(take(std::size_t(n)), n);
        QDataStream s(bytes);
        QVariant v;
        s >> v;
        return v;
      }
    }
    return {};
  }

  // Steps over exactly the payload that value would read for each tag, so value(row, column) can
  // pass over earlier columns without decoding them.
  void skip() {
    const auto t = TTag(static_cast<unsigned char>(*at_++));
    switch (t) {
      case kInvalid:
      case kFalse:
      case kTrue:
      case kNullString:
      case kNullBytes:
        return;
      case kNull:
      case kInt:
      case kUInt:
      case kLongLong:
      case kULongLong:
      case kDate:
      case kTime:
      case kLocalDateTime:
      case kUtcDateTime:
        varint();
        return;
      case kDouble:
        at_ += sizeof(double);
        return;
      case kUtf16:
        // The length counts characters, so it is doubled into bytes.
        at_ += 2 * varint();
        return;
      case kLatin1:
      case kBytes:
      case kStream:
        at_ += varint();
        return;
    }
  }

 private:
  const char* at_;
  const char* end_;
};

// Picks a compact encoding by type; an invalid date or time, a date-time in another time spec, and
// every type not listed fall out of the switch into stream.
void write(TWriter& w, const QVariant& value) {
  const QMetaType type = value.metaType();
  if (!type.isValid()) return w.tag(kInvalid);
  if (value.isNull()) {
    w.tag(kNull);
    // Stored through uint32 so the id is a non-negative varint; value turns it back with int().
    return w.varint(std::uint64_t(std::uint32_t(type.id())));
  }
  const void* data = value.constData();
  switch (type.id()) {
    case QMetaType::Bool:
      return w.tag(*static_cast<const bool*>(data) ? kTrue : kFalse);
    case QMetaType::Int:
      w.tag(kInt);
      return w.varint(zigzag(*static_cast<const int*>(data)));
    case QMetaType::UInt:
      w.tag(kUInt);
      return w.varint(*static_cast<const uint*>(data));
    case QMetaType::LongLong:
      w.tag(kLongLong);
      return w.varint(zigzag(*static_cast<const qlonglong*>(data)));
    case QMetaType::ULongLong:
      w.tag(kULongLong);
      return w.varint(*static_cast<const qulonglong*>(data));
    case QMetaType::Double:
      w.tag(kDouble);
      return w.raw(data, sizeof(double));
    case QMetaType::QString:
      return w.text(*static_cast<const QString*>(data));
    case QMetaType::QByteArray: {
      const auto& bytes = *static_cast<const QByteArray*>(data);
      if (bytes.isNull()) return w.tag(kNullBytes);
      return w.sized(kBytes, bytes.constData(), bytes.size());
    }
    case QMetaType::QDate: {
      const auto& date = *static_cast<const QDate*>(data);
      if (!date.isValid()) break;
      w.tag(kDate);
      return w.varint(zigzag(date.toJulianDay()));
    }
    case QMetaType::QTime: {
      const auto& time = *static_cast<const QTime*>(data);
      if (!time.isValid()) break;
      w.tag(kTime);
      return w.varint(std::uint64_t(time.msecsSinceStartOfDay()));
    }
    case QMetaType::QDateTime: {
      // The instant, read back in local time or UTC as it was, gives the same date and time.
      const auto& dateTime = *static_cast<const QDateTime*>(data);
      const Qt::TimeSpec spec = dateTime.timeSpec();
      // Only LocalTime and UTC can be rebuilt from milliseconds since the epoch; other specs go
      // through stream, which keeps the spec as well.
      if (!dateTime.isValid() || (spec != Qt::LocalTime && spec != Qt::UTC)) break;
      w.tag(spec == Qt::UTC ? kUtcDateTime : kLocalDateTime);
      return w.varint(zigzag(dateTime.toMSecsSinceEpoch()));
    }
    default:
      break;
  }
  w.stream(value);
}

}  // namespace

TResultRows::TResultRows(const std::vector<QVariantList>& rows) {
  TResultRowsBuilder builder;
  for (const QVariantList& row : rows) {
    for (const QVariant& value : row) builder.add(value);
    builder.endRow();
  }
  *this = builder.take();
}

const char* TResultRows::TBlock::rowEnd(qsizetype row) const {
  // A row ends where the next one starts, and the last row ends where the buffer does.
  return bytes.data() + (row + 1 < rowCount() ? starts[std::size_t(row + 1)] : bytes.size());
}

const TResultRows::TBlock* TResultRows::find(qsizetype row, qsizetype& inBlock) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  // ends_ holds running row totals. With blocks of 4096 and 100 rows, ends_ is {4096, 4196}: row
  // 4100 finds index 1 and inBlock 4, while row 4095 finds index 0 and inBlock 4095.
  const auto end = std::upper_bound(ends_.begin(), ends_.end(), row);
  const auto index = std::size_t(end - ends_.begin());
  inBlock = row - (index == 0 ? 0 : ends_[index - 1]);
  return blocks_[index].get();
}

QVariant TResultRows::value(qsizetype row, int column) const {
  qsizetype r = 0;
  const TBlock* block = find(row, r);
  if (!block || column < 0) return {};
  TReader reader(block->bytes.data() + block->starts[std::size_t(r)], block->rowEnd(r));
  // A column beyond the row's last value gives an invalid QVariant instead of reading the next
  // row.
  for (int c = 0; c < column && !reader.atEnd(); ++c) reader.skip();
  return reader.atEnd() ? QVariant() : reader.value();
}

void TResultRows::readRow(qsizetype row, QVariantList& values) const {
  values.clear();
  qsizetype r = 0;
  const TBlock* block = find(row, r);
  if (!block) return;
  TReader reader(block->bytes.data() + block->starts[std::size_t(r)], block->rowEnd(r));
  while (!reader.atEnd()) values.append(reader.value());
}

std::vector<QVariantList> TResultRows::toVector() const {
  // Every row is decoded into its own list, so this costs as much memory as rows built directly.
  std::vector<QVariantList> rows(static_cast<std::size_t>(rowCount()));
  for (qsizetype r = 0; r < rowCount(); ++r) readRow(r, rows[std::size_t(r)]);
  return rows;
}

void TResultRows::appendBlock(std::shared_ptr<const TBlock> block) {
  // Empty blocks, such as the one take seals after a full block, are dropped, so ends_ strictly
  // increases and upper_bound always lands on a block that holds the row.
  if (block->rowCount() == 0) return;
  ends_.push_back(rowCount() + block->rowCount());
  blocks_.push_back(std::move(block));
}

void TResultRows::append(const TResultRows& more) {
  // Shares the other result's blocks without copying them; a block is const once sealed, so both
  // results read the same bytes.
  for (const auto& block : more.blocks_) appendBlock(block);
}

void TResultRows::clear() {
  blocks_.clear();
  ends_.clear();
}

qsizetype TResultRows::byteSize() const {
  qsizetype bytes = 0;
  for (const auto& block : blocks_)
    bytes += qsizetype(block->bytes.capacity() + block->starts.capacity() * sizeof(std::uint32_t));
  return bytes;
}

TResultRowsBuilder::TResultRowsBuilder() : block_(std::make_unique<TResultRows::TBlock>()) {}

void TResultRowsBuilder::add(const QVariant& value) {
  TWriter writer(block_->bytes);
  write(writer, value);
}

void TResultRowsBuilder::endRow() {
  // rowStart_ still marks where the row just ended began; the cast holds because each row starts
  // below kBlockBytes.
  block_->starts.push_back(std::uint32_t(rowStart_));
  rowStart_ = block_->bytes.size();
  if (block_->rowCount() >= kBlockRows || block_->bytes.size() >= kBlockBytes) seal();
}

void TResultRowsBuilder::seal() {
  // In endRow this changes nothing; in take it drops the values of a row that add began but endRow
  // never ended.
  block_->bytes.resize(rowStart_);  // without a row not ended
  block_->bytes.shrink_to_fit();
  block_->starts.shrink_to_fit();
  rows_.appendBlock(std::move(block_));
  block_ = std::make_unique<TResultRows::TBlock>();
  rowStart_ = 0;
}

TResultRows TResultRowsBuilder::take() {
  seal();
  // The builder is left with an empty result and a fresh block, so it can go on building another
  // result.
  return std::exchange(rows_, TResultRows());
}

}  // namespace kvt
