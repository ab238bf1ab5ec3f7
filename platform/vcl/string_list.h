// TStrings and TStringList: a list of strings, each with an object pointer,
// with the text forms the component library uses (Text: one string a line;
// CommaText: comma-separated, quoted where needed; Values: "name=value").
// Every member runs on the GUI thread ([gui]) unless it says so.
#pragma once

#include <vector>

#include "vcl/classes.h"

class TStrings : public TPersistent {
 public:
  // [gui]
  virtual int Count() const = 0;
  virtual UnicodeString Get(int Index) const = 0;
  virtual void Put(int Index, const UnicodeString& S) = 0;
  virtual TObject* GetObject(int Index) const = 0;
  virtual void PutObject(int Index, TObject* AObject) = 0;
  virtual void Insert(int Index, const UnicodeString& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  // [gui] Appends (a sorted list inserts in order); the new index.
  virtual int Add(const UnicodeString& S);
  int AddObject(const UnicodeString& S, TObject* AObject);
  void InsertObject(int Index, const UnicodeString& S, TObject* AObject);
  // [gui] The first index of S (compared without regard to ASCII case by
  // default, as the platform's lists do), or -1.
  virtual int IndexOf(const UnicodeString& S) const;
  int IndexOfObject(const TObject* AObject) const;
  int IndexOfName(const UnicodeString& Name) const;

  UnicodeString Strings(int Index) const { return Get(Index); }
  TObject* Objects(int Index) const { return GetObject(Index); }

  // [gui] The lines joined with line breaks (each line ends with one);
  // SetText splits at CR LF, LF or CR.
  UnicodeString Text() const;
  void SetText(const UnicodeString& Value);
  // [gui] Comma-separated; an item with a space, comma or quote is quoted
  // with doubled quotes inside. SetCommaText also splits at spaces outside
  // quotes.
  UnicodeString CommaText() const;
  void SetCommaText(const UnicodeString& Value);
  // [gui] The value of "Name=value" (empty when absent); setting an empty
  // value deletes the line.
  UnicodeString Values(const UnicodeString& Name) const;
  void SetValues(const UnicodeString& Name, const UnicodeString& Value);
  UnicodeString Names(int Index) const;
  UnicodeString ValueFromIndex(int Index) const;

  void Assign(const TStrings& Source);
  void AddStrings(const TStrings& Source);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  bool CaseSensitive() const { return FCaseSensitive; }
  virtual void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }

  TNotifyEvent OnChange;

 protected:
  TStrings() = default;
  int CompareStrings(const UnicodeString& A, const UnicodeString& B) const;
  void Changed();
  int FUpdateCount = 0;
  bool FCaseSensitive = false;
};

enum TDuplicates : std::uint8_t { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
 public:
  VCL_CREATE(TStringList)
  TStringList() = default;
  // [gui] The list owns its objects when OwnsObjects (freed on delete).
  explicit TStringList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  ~TStringList() override;

  int Count() const override { return static_cast<int>(FItems.size()); }
  UnicodeString Get(int Index) const override;
  // [gui] Changing a string of a sorted list is refused (the order holds).
  void Put(int Index, const UnicodeString& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  // [gui] Insert into a sorted list is refused; Add finds the place.
  void Insert(int Index, const UnicodeString& S) override;
  void Delete(int Index) override;
  void Clear() override;
  int Add(const UnicodeString& S) override;
  int IndexOf(const UnicodeString& S) const override;
  // [gui] Binary search of a sorted list: true and the index when found,
  // else false and the index where S would go.
  bool Find(const UnicodeString& S, int& Index) const;

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  void Sort();
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  void SetCaseSensitive(bool Value) override;

 private:
  struct Item {
    UnicodeString S;
    TObject* Obj = nullptr;
  };
  bool Valid(int Index) const { return Index >= 0 && Index < Count(); }
  std::vector<Item> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FOwnsObjects = false;
};
