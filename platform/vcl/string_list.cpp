/*
 * Supplies a string collection in two layers: general operations such as searching, text
 * conversion and name=value access, and a vector-backed list that stores each string with an
 * object pointer. The general layer works through the virtual primitives of the list. Edits end in
 * Changed, which stays silent during an update block, so bulk operations open one and notify once
 * at its end. A sorted list takes new strings only through Add, which finds the position by binary
 * search.
 */
#include "vcl/string_list.h"

#include <algorithm>

namespace {

// Folds only a to z; other characters, accented letters included, are compared by their code unit
// as they stand.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Tells whether CommaText must quote an item: spaces, control characters, commas and quotes would
// otherwise be read back as separators or delimiters.
bool NeedsQuotes(const UnicodeString& S) {
  if (S.empty()) return true;
  for (char16_t c : S)
    if (c <= u' ' || c == u',' || c == u'"') return true;
  return false;
}

}  // namespace

// Without case sensitivity the folded characters decide first and the length breaks a tie: "ab"
// against "ABC" agrees on two characters, and 2 < 3 gives -1.
int TStrings::CompareStrings(const UnicodeString& A, const UnicodeString& B) const {
  if (FCaseSensitive) return A.compare(B) < 0 ? -1 : (A == B ? 0 : 1);
  std::size_t n = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t a = Upper(A[i]), b = Upper(B[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

void TStrings::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TStrings::EndUpdate() {
  // Only the outermost call of nested blocks notifies, and it does so even if nothing was edited.
  // A call without a matching BeginUpdate is ignored.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

int TStrings::Add(const UnicodeString& S) {
  int n = Count();
  Insert(n, S);
  return n;
}

int TStrings::AddObject(const UnicodeString& S, TObject* AObject) {
  int i = Add(S);
  // Add returns -1 when a sorted list rejects a duplicate, and then there is no slot for the
  // object.
  if (i >= 0) PutObject(i, AObject);
  return i;
}

void TStrings::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
  Insert(Index, S);
  // Insert does not report failure, so the text is read back before the object is attached.
  if (Index >= 0 && Index < Count() && Get(Index) == S) PutObject(Index, AObject);
}

int TStrings::IndexOf(const UnicodeString& S) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

int TStrings::IndexOfName(const UnicodeString& Name) const {
  for (int i = 0; i < Count(); ++i) {
    UnicodeString s = Get(i);
    auto p = s.find(u'=');
    // The name ends at the first equals sign: "a=b=c" has the name "a" and the value "b=c".
    // Strings without one never match.
    if (p != UnicodeString::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

UnicodeString TStrings::Text() const {
  UnicodeString out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
    out += u"\r\n";
  }
  return out;
}

// Accepts CR, LF or CR LF as a line end. "a\r\n\r\nb" gives "a", an empty string and "b".
void TStrings::SetText(const UnicodeString& Value) {
  BeginUpdate();
  Clear();
  std::size_t start = 0, i = 0;
  while (i < Value.size()) {
    char16_t c = Value[i];
    if (c == u'\r' || c == u'\n') {
      Add(Value.substr(start, i - start));
      // Steps over the LF of a CR LF pair, which would otherwise count as a second line end and
      // add an empty item.
      if (c == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Only a last line without a line end is left over here. Text ends every line with one, so its
  // output does not gain an empty item when read back.
  if (start < Value.size()) Add(Value.substr(start));
  EndUpdate();
}

UnicodeString TStrings::CommaText() const {
  UnicodeString out;
  for (int i = 0; i < Count(); ++i) {
    if (i) out += u',';
    UnicodeString s = Get(i);
    // An empty item among several stays bare because the commas mark its place. A single empty
    // item is written as two quotes, to differ from an empty list.
    if (!NeedsQuotes(s) || (s.empty() && Count() > 1)) {
      out += s;
    } else {
      out += u'"';
      for (char16_t c : s) {
        if (c == u'"') out += u'"';
        out += c;
      }
      out += u'"';
    }
  }
  if (Count() == 1 && Get(0).empty()) out = u"\"\"";
  return out;
}

// Blanks separate items just as commas do outside quotes, so "a b,c" gives three items.
void TStrings::SetCommaText(const UnicodeString& Value) {
  BeginUpdate();
  Clear();
  std::size_t i = 0, n = Value.size();
  auto skipSpace = [&] {
    while (i < n && Value[i] > 0 && Value[i] <= u' ') ++i;
  };
  skipSpace();
  while (i < n) {
    UnicodeString item;
    if (Value[i] == u'"') {
      ++i;
      while (i < n) {
        if (Value[i] == u'"') {
          // A doubled quote inside a quoted item stands for one quote, undoing what CommaText
          // writes. A single quote ends the item; if it is absent, the item runs to the end of the
          // input.
          if (i + 1 < n && Value[i + 1] == u'"') {
            item += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Value[i++];
      }
    } else {
      while (i < n && Value[i] > u' ' && Value[i] != u',') item += Value[i++];
    }
    Add(item);
    skipSpace();
    if (i < n && Value[i] == u',') {
      ++i;
      skipSpace();
      if (i >= n) Add(UnicodeString());  // a trailing comma: one empty item
    }
  }
  EndUpdate();
}

UnicodeString TStrings::Values(const UnicodeString& Name) const {
  int i = IndexOfName(Name);
  // A name that is absent and a name with an empty value both give an empty string; IndexOfName
  // tells them apart.
  return i < 0 ? UnicodeString() : ValueFromIndex(i);
}

void TStrings::SetValues(const UnicodeString& Name, const UnicodeString& Value) {
  int i = IndexOfName(Name);
  // Setting an empty value removes the entry instead of storing the name with nothing after it.
  if (Value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i < 0)
    Add(Name + u"=" + Value);
  else
    Put(i, Name + u"=" + Value);
}

UnicodeString TStrings::Names(int Index) const {
  UnicodeString s = Get(Index);
  auto p = s.find(u'=');
  return p == UnicodeString::npos ? UnicodeString() : s.substr(0, p);
}

UnicodeString TStrings::ValueFromIndex(int Index) const {
  UnicodeString s = Get(Index);
  auto p = s.find(u'=');
  return p == UnicodeString::npos ? UnicodeString() : s.substr(p + 1);
}

void TStrings::Assign(const TStrings& Source) {
  // Clear would empty the source before it is copied if both were the same list.
  if (&Source == this) return;
  BeginUpdate();
  Clear();
  AddStrings(Source);
  EndUpdate();
}

void TStrings::AddStrings(const TStrings& Source) {
  BeginUpdate();
  // Object pointers are passed on, not cloned, so both lists refer to the same objects and at most
  // one of them may own them.
  for (int i = 0; i < Source.Count(); ++i) AddObject(Source.Get(i), Source.GetObject(i));
  EndUpdate();
}

// ---------------------------------------------------------------------------

TStringList::~TStringList() {
  if (FOwnsObjects)
    for (Item& it : FItems) FreeObject(it.Obj);
}

UnicodeString TStringList::Get(int Index) const {
  return Valid(Index) ? FItems[static_cast<std::size_t>(Index)].S : UnicodeString();
}

void TStringList::Put(int Index, const UnicodeString& S) {
  // Replacing a string in place could break the order that Find depends on, so a sorted list
  // refuses it.
  if (!Valid(Index) || FSorted) return;
  FItems[static_cast<std::size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  return Valid(Index) ? FItems[static_cast<std::size_t>(Index)].Obj : nullptr;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  if (!Valid(Index)) return;
  FItems[static_cast<std::size_t>(Index)].Obj = AObject;
  Changed();
}

void TStringList::Insert(int Index, const UnicodeString& S) {
  // An index equal to Count appends. A sorted list refuses because the caller's position could
  // break its order.
  if (FSorted || Index < 0 || Index > Count()) return;
  FItems.insert(FItems.begin() + Index, Item{S, nullptr});
  Changed();
}

void TStringList::Delete(int Index) {
  if (!Valid(Index)) return;
  TObject* obj = FItems[static_cast<std::size_t>(Index)].Obj;
  // The entry leaves the list before its object is freed, so the list never holds a pointer to a
  // freed object. OnChange follows once both are done.
  FItems.erase(FItems.begin() + Index);
  if (FOwnsObjects) FreeObject(obj);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  std::vector<Item> old;
  // Swapping first leaves the list already empty while the owned objects are being freed. Clearing
  // an empty list raises no event.
  old.swap(FItems);
  if (FOwnsObjects)
    for (Item& it : old) FreeObject(it.Obj);
  Changed();
}

int TStringList::Add(const UnicodeString& S) {
  if (!FSorted) {
    FItems.push_back(Item{S, nullptr});
    Changed();
    return Count() - 1;
  }
  int index = 0;
  // Find's index serves both as the position of a match and as the insertion point. With dupAccept
  // a new string goes in front of its equals.
  if (Find(S, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) return -1;
  }
  FItems.insert(FItems.begin() + index, Item{S, nullptr});
  Changed();
  return index;
}

bool TStringList::Find(const UnicodeString& S, int& Index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(FItems[static_cast<std::size_t>(mid)].S, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Moving lo to mid ends the loop at once, as any match will do when duplicates are not
        // kept. With dupAccept the search goes on to the first equal: looking for "b" in a, b, b,
        // c probes 1, then 0, and returns 1.
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  // Without a match this is where the string belongs: "c" in a, d gives 1.
  Index = lo;
  return found;
}

int TStringList::IndexOf(const UnicodeString& S) const {
  // Binary search is only valid on sorted data, so an unsorted list is scanned from the start.
  if (!FSorted) return TStrings::IndexOf(S);
  int i = 0;
  return Find(S, i) ? i : -1;
}

void TStringList::Sort() {
  // A stable sort keeps strings that compare equal in their earlier order, and each object moves
  // with its string.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.S, b.S) < 0; });
  Changed();
}

void TStringList::SetSorted(bool Value) {
  if (Value == FSorted) return;
  // Existing items must be in order before Add and IndexOf start to rely on Find. Switching
  // sorting off leaves the order as it is.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  // The new comparison can order the same strings differently: "a", "B" without case becomes "B",
  // "a" with it. Find needs the order that matches.
  if (FSorted) Sort();
}
