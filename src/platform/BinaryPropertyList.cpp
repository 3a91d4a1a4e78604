/*
 * Decodes a binary property list, an "bplist00" header followed by objects, an offset table and a
 * 32-byte trailer, into a PlistValue tree. ReadAll validates the trailer and then decodes the top
 * object; Object recurses through containers and reaches each object through Offset, which reads
 * its entry in the offset table. Depth, value count and copied bytes are capped, and active_ marks
 * the containers on the current path, so cycles fail while shared references still work. The first
 * failure's reason is kept and handed out by Read.
 */
#include "platform/BinaryPropertyList.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/Utf8.h"

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;
// Container nesting limit; the top object is depth 0.
constexpr int kMaxDepth = 512;
// Shared references can make a small file stand for a huge tree; reading
// stops after this many values, or this many bytes of text and data.
constexpr size_t kMaxValues = 1u << 20;
// 64 MiB of string and data content in total.
constexpr size_t kMaxCopiedBytes = size_t{64} << 20;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<PlistValue> Read(std::string* error) {
    auto value = ReadAll();
    if (!value && error) *error = error_;
    return value;
  }

 private:
  std::optional<PlistValue> ReadAll() {
    // At least 8 + 32 = 40 bytes: the header and an empty object area before the trailer.
    if (bytes_.size() < kMagic.size() + kTrailerSize) return Fail("binary property list too short");
    // Trailer bytes 0 to 5 are not read; 6 and 7 give the entry sizes, then come three 8-byte
    // big-endian numbers: object count, top object and the offset table's position.
    const size_t t = bytes_.size() - kTrailerSize;
    offsetSize_ = Byte(t + 6);
    refSize_ = Byte(t + 7);
    uint64_t count = BigEndian(t + 8, 8);
    uint64_t top = BigEndian(t + 16, 8);
    uint64_t table = BigEndian(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) {
      return Fail("bad binary property list trailer");
    }
    // The count test keeps count * offsetSize_ within the space between the table and the trailer
    // without multiplying: with t = 100, table = 60 and offsetSize_ = 2, at most 20 entries are
    // allowed.
    if (count == 0 || top >= count || table < kMagic.size() || table > t ||
        count > (t - table) / offsetSize_) {
      return Fail("bad binary property list trailer");
    }
    table_ = static_cast<size_t>(table);
    count_ = static_cast<size_t>(count);
    // Every Fits and Length check bounds against end_, so no object's content can run into the
    // offset table or trailer.
    end_ = table_;  // objects lie between the header and the offset table
    active_.assign(count_, false);
    return Object(static_cast<size_t>(top), 0);
  }

  std::optional<PlistValue> Fail(const char* why) {
    // Only the first reason is kept; outer calls that also fail do not overwrite it.
    if (error_.empty()) error_ = why;
    return std::nullopt;
  }

  uint8_t Byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }

  uint64_t BigEndian(size_t at, size_t size) const {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) v = (v << 8) | Byte(at + i);
    return v;
  }

  // The offset of object `ref`, checked to lie in the object area.
  std::optional<size_t> Offset(size_t ref) const {
    // Stays inside the offset table because callers check ref < count_, and the trailer check made
    // count_ entries fit.
    uint64_t at = BigEndian(table_ + ref * offsetSize_, offsetSize_);
    if (at < kMagic.size() || at >= end_) return std::nullopt;
    return static_cast<size_t>(at);
  }

  // The length of a sized object: the marker's low nibble, or an integer
  // object after the marker when that is 0xF. `at` moves past the length.
  std::optional<uint64_t> Length(uint8_t marker, size_t* at) const {
    uint8_t info = marker & 0x0F;
    if (info != 0x0F) return info;
    if (*at >= end_) return std::nullopt;
    uint8_t intMarker = Byte(*at);
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return std::nullopt;
    size_t size = size_t{1} << (intMarker & 0x0F);
    // Cannot underflow, because *at < end_ was checked just above.
    if (size > end_ - *at - 1) return std::nullopt;
    uint64_t n = BigEndian(*at + 1, size);
    *at += 1 + size;
    return n;
  }

  // Dividing instead of multiplying count by unit keeps huge counts from overflowing.
  bool Fits(size_t at, uint64_t count, size_t unit) const {
    return at <= end_ && count <= (end_ - at) / unit;
  }

  std::optional<PlistValue> Object(size_t ref, int depth) {
    if (ref >= count_) return Fail("reference out of range");
    if (depth > kMaxDepth) return Fail("property list nested too deeply");
    // Counted on every visit, so an object shared by many references counts each time it is
    // reached.
    if (++values_ > kMaxValues) return Fail("property list too large");
    // Only containers set active_. Meeting one's own ref again while its children are read is a
    // cycle, while the same ref in sibling positions is allowed.
    if (active_[ref]) return Fail("property list refers to itself");
    auto offset = Offset(ref);
    if (!offset) return Fail("object offset out of range");
    size_t at = *offset;
    // High nibble is the kind, low nibble its size or length; reading the marker is in bounds
    // because the offset is below end_.
    uint8_t marker = Byte(at++);
    uint8_t info = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return PlistValue::Bool(false);
        if (marker == 0x09) return PlistValue::Bool(true);
        return Fail("unsupported value (null or fill)");
      case 0x1: {
        if (info > 4) return Fail("bad integer");
        // Low nibble 0 to 4 gives 1, 2, 4, 8 or 16 bytes.
        size_t size = size_t{1} << info;
        if (!Fits(at, size, 1)) return Fail("integer past the end");
        if (size == 16) {
          // Only values that fit 64 bits (the high half a sign extension).
          uint64_t high = BigEndian(at, 8), low = BigEndian(at + 8, 8);
          bool negative = static_cast<int64_t>(low) < 0;
          // Accepted when the high half is zero, or all ones with the low half's top bit set; any
          // other high half fails.
          if (high != (negative ? ~uint64_t{0} : 0) && high != 0) return Fail("integer too large");
          return PlistValue::Integer(static_cast<int64_t>(low));
        }
        // For example, the single byte 0xFF reads as 255, while eight 0xFF bytes read as -1.
        uint64_t v = BigEndian(at, size);
        // Shorter integers are unsigned; 8 bytes are two's complement.
        return PlistValue::Integer(static_cast<int64_t>(v));
      }
      case 0x2: {
        if (info != 2 && info != 3) return Fail("bad real");
        size_t size = size_t{1} << info;
        if (!Fits(at, size, 1)) return Fail("real past the end");
        uint64_t bits = BigEndian(at, size);
        if (size == 4) {
          uint32_t b32 = static_cast<uint32_t>(bits);
          float f;
          // The four bytes are reinterpreted as a float, which is then widened to the double the
          // value holds.
          std::memcpy(&f, &b32, 4);
          return PlistValue::Real(f);
        }
        double d;
        std::memcpy(&d, &bits, 8);
        return PlistValue::Real(d);
      }
      case 0x3: {
        // Only marker 0x33 is accepted, with an 8-byte double that PlistDate must accept as in
        // range.
        if (marker != 0x33 || !Fits(at, 8, 1)) return Fail("bad date");
        uint64_t bits = BigEndian(at, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        if (!PlistDate{d}.InRange()) return Fail("date out of range");
        return PlistValue::Date(PlistDate{d}.Rounded());
      }
      case 0x4: {
        auto n = Length(marker, &at);
        if (!n || !Fits(at, *n, 1)) return Fail("data past the end");
        if (!Spend(static_cast<size_t>(*n))) return Fail("property list too large");
        return PlistValue::Data(bytes_.substr(at, static_cast<size_t>(*n)));
      }
      case 0x5:
      case 0x6: {
        auto text = Text(marker, at);
        if (!text) return Fail("bad text");
        if (!Spend(text->size())) return Fail("property list too large");
        return PlistValue::String(*text);
      }
      case 0xA: {
        auto n = Length(marker, &at);
        // An array holds n object refs of refSize_ bytes each, right after the length.
        if (!n || !Fits(at, *n, refSize_)) return Fail("array past the end");
        active_[ref] = true;
        PlistValue::Array items;
        for (uint64_t i = 0; i < *n; ++i) {
          auto item = Object(Ref(at + i * refSize_), depth + 1);
          if (!item) return std::nullopt;
          items.push_back(std::move(*item));
        }
        active_[ref] = false;
        return PlistValue::MakeArray(std::move(items));
      }
      case 0xD: {
        auto n = Length(marker, &at);
        // n key refs come first, then n value refs; the SIZE_MAX / 2 test keeps *n * 2 from
        // overflowing.
        if (!n || *n > SIZE_MAX / 2 || !Fits(at, *n * 2, refSize_)) {
          return Fail("dictionary past the end");
        }
        active_[ref] = true;
        PlistValue::Dict items;
        for (uint64_t i = 0; i < *n; ++i) {
          // Keys go through Key rather than Object: they must be text, they do not add depth, but
          // they still count as values and copied bytes.
          auto key = Key(Ref(at + i * refSize_));
          if (!key) return Fail("dictionary key is not text");
          auto item = Object(Ref(at + (*n + i) * refSize_), depth + 1);
          if (!item) return std::nullopt;
          // When a key repeats, the later value replaces the earlier one.
          items.insert_or_assign(std::move(*key), std::move(*item));
        }
        active_[ref] = false;
        return PlistValue::MakeDict(std::move(items));
      }
      default:
        return Fail("unsupported object kind");
    }
  }

  size_t Ref(size_t at) const { return static_cast<size_t>(BigEndian(at, refSize_)); }

  std::optional<std::string> Key(size_t ref) {
    if (ref >= count_) return std::nullopt;
    auto offset = Offset(ref);
    if (!offset) return std::nullopt;
    uint8_t marker = Byte(*offset);
    // Only ASCII (0x5) or UTF-16 (0x6) markers may serve as keys.
    if ((marker >> 4) != 0x5 && (marker >> 4) != 0x6) return std::nullopt;
    if (++values_ > kMaxValues) return std::nullopt;
    auto text = Text(marker, *offset + 1);
    if (!text || !Spend(text->size())) return std::nullopt;
    return text;
  }

  bool Spend(size_t bytes) {
    // The subtraction form cannot overflow, since copied_ never exceeds kMaxCopiedBytes.
    if (bytes > kMaxCopiedBytes - copied_) return false;
    copied_ += bytes;
    return true;
  }

  // ASCII (0x5) or UTF-16 big-endian (0x6) text as UTF-8; nullopt for bytes
  // outside ASCII, unpaired surrogates or NUL.
  std::optional<std::string> Text(uint8_t marker, size_t at) const {
    auto n = Length(marker, &at);
    if (!n) return std::nullopt;
    std::string out;
    if ((marker >> 4) == 0x5) {
      if (!Fits(at, *n, 1)) return std::nullopt;
      out.assign(bytes_.substr(at, static_cast<size_t>(*n)));
      for (char c : out) {
        if (c == 0 || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      }
      return out;
    }
    // For UTF-16, n counts 2-byte units.
    if (!Fits(at, *n, 2)) return std::nullopt;
    for (uint64_t i = 0; i < *n; ++i) {
      uint32_t u = static_cast<uint32_t>(BigEndian(at + 2 * i, 2));
      if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 1 >= *n) return std::nullopt;
        uint32_t low = static_cast<uint32_t>(BigEndian(at + 2 * (i + 1), 2));
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
      if (u == 0) return std::nullopt;
      utf8::AppendUtf8(out, u);
    }
    return out;
  }

  std::string_view bytes_;
  std::string error_;
  // Bytes per offset table entry, 1 to 8.
  size_t offsetSize_ = 0;
  // Bytes per object reference inside arrays and dictionaries, 1 to 8.
  size_t refSize_ = 0;
  size_t table_ = 0;
  size_t count_ = 0;
  // End of the object area, which is the start of the offset table.
  size_t end_ = 0;
  size_t values_ = 0;
  size_t copied_ = 0;
  std::vector<bool> active_;  // objects on the current path (cycle check)
};

}  // namespace

// Shorter input compares a shorter prefix and so gives false.
bool IsBinaryPropertyList(std::string_view bytes) {
  return bytes.substr(0, kMagic.size()) == kMagic;
}

// Each call uses a fresh Reader, so no limits or counts carry over between calls.
std::optional<PlistValue> ReadBinaryPropertyList(std::string_view bytes, std::string* error) {
  if (!IsBinaryPropertyList(bytes)) {
    if (error) *error = "not a binary property list";
    return std::nullopt;
  }
  return Reader(bytes).Read(error);
}
