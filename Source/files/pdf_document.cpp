#include "files/pdf_document.h"

#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "files/pdf_screening.h"
#include "files/temporary_file.h"

using namespace PoDoFo;

namespace {

bool is_page_tree_node(const PdfObject& object) {
  if (!object.IsDictionary()) return false;
  const PdfObject* type = object.GetDictionary().GetKey(PdfName::KeyType);
  return type != nullptr && type->IsName() &&
         (type->GetName() == PdfName("Page") || type->GetName() == PdfName("Pages"));
}

// Copies objects from one document into another, each object once, numbered anew. Objects
// are copied from a work queue rather than by recursion, so a long chain of references
// cannot exhaust the stack; values nested inside one object are bounded by the parser.
class ObjectCopier {
 public:
  ObjectCopier(const PdfVecObjects& source, PdfVecObjects& target) : source_(source), target_(target) {}

  // The pages to keep; every other page or page-tree node is left out.
  void keep_page(const PdfReference& page) { kept_pages_.insert(page); }

  // The copy of the referenced object, or nullptr when it is left out.
  PdfObject* copy(const PdfReference& reference) {
    const auto found = copies_.find(reference);
    if (found != copies_.end()) return found->second;
    const PdfObject* original = source_.GetObject(reference);
    PdfObject* copied = nullptr;
    if (original != nullptr && (!is_page_tree_node(*original) || kept_pages_.count(reference) != 0)) {
      copied = target_.CreateObject(PdfVariant());
      pending_.emplace_back(original, copied);
    }
    copies_.emplace(reference, copied);
    return copied;
  }

  // Fills every object copied so far and those they reach. A page's own key naming its
  // parent is left out: the new page tree sets it.
  void finish() {
    while (!pending_.empty()) {
      auto [original, copied] = pending_.front();
      pending_.pop_front();
      static_cast<PdfVariant&>(*copied) = value_of(*original, is_page_tree_node(*original));
      if (original->HasStream()) *copied->GetStream() = *original->GetStream();
    }
  }

  // A value with its references turned into references to the copies.
  PdfVariant value_of(const PdfObject& value, bool drop_parent = false) {
    if (value.IsReference()) {
      PdfObject* copied = copy(value.GetReference());
      return copied != nullptr ? PdfVariant(copied->Reference()) : PdfVariant();
    }
    if (value.IsDictionary()) {
      PdfDictionary dictionary;
      for (const auto& [key, item] : value.GetDictionary().GetKeys()) {
        if (drop_parent && key == PdfName("Parent")) continue;
        dictionary.AddKey(key, PdfObject(value_of(*item)));
      }
      return PdfVariant(dictionary);
    }
    if (value.IsArray()) {
      PdfArray array;
      for (const auto& item : value.GetArray()) array.push_back(PdfObject(value_of(item)));
      return PdfVariant(array);
    }
    return static_cast<const PdfVariant&>(value);
  }

 private:
  const PdfVecObjects& source_;
  PdfVecObjects& target_;
  std::set<PdfReference> kept_pages_;
  std::map<PdfReference, PdfObject*> copies_;
  std::deque<std::pair<const PdfObject*, PdfObject*>> pending_;
};

// The keys pages take from the page tree above them when they have none of their own, each
// page-tree node's answer kept: a tree however deep is walked up once for each key, and a /Parent
// that leads back to a node already on the way ends the walk.
class InheritedKeys {
 public:
  explicit InheritedKeys(const PdfVecObjects& objects) : objects_(objects) {}

  const PdfObject* find(const PdfObject& page, const PdfName& key) {
    std::vector<const PdfObject*> way;
    std::set<const PdfObject*> on_way;
    const PdfObject* value = nullptr;
    for (const PdfObject* node = &page; node != nullptr && node->IsDictionary() && on_way.insert(node).second;) {
      const auto known = found_.find({node, key});
      if (known != found_.end()) {
        value = known->second;
        break;
      }
      if (node != &page) way.push_back(node);  // a page is no other page's parent
      if ((value = node->GetDictionary().GetKey(key)) != nullptr) break;
      const PdfObject* parent = node->GetDictionary().GetKey(PdfName("Parent"));
      node = parent != nullptr && parent->IsReference() ? objects_.GetObject(parent->GetReference()) : nullptr;
    }
    for (const PdfObject* node : way) found_.emplace(std::make_pair(node, key), value);
    return value;
  }

 private:
  const PdfVecObjects& objects_;
  std::map<std::pair<const PdfObject*, PdfName>, const PdfObject*> found_;
};

}  // namespace

PdfDocumentPtr load_pdf(const boost::filesystem::path& path) {
  screen_pdf(path);
  auto document = std::make_unique<PdfMemDocument>();
  document->Load(path.c_str());
  return document;
}

PdfDocumentPtr load_pdf(const std::vector<char>& bytes) {
  screen_pdf(bytes);
  auto document = std::make_unique<PdfMemDocument>();
  document->LoadFromBuffer(bytes.data(), static_cast<long>(bytes.size()));
  return document;
}

std::vector<PdfObject*> pdf_pages(PdfMemDocument& document) {
  std::vector<PdfObject*> pages;
  std::set<const PdfObject*> seen;
  // Kids arrays being walked, each with the index of its next kid: no recursion, however
  // deep the tree.
  std::vector<std::pair<const PdfArray*, std::size_t>> walk;
  const auto enter = [&](PdfObject* node) {
    if (node == nullptr || !node->IsDictionary() || !seen.insert(node).second) return;
    const PdfObject* type = node->GetDictionary().GetKey(PdfName::KeyType);
    if (type != nullptr && type->IsName() && type->GetName() == PdfName("Page")) {
      pages.push_back(node);
      return;
    }
    const PdfObject* kids = node->GetIndirectKey(PdfName("Kids"));
    if (kids != nullptr && kids->IsArray()) walk.emplace_back(&kids->GetArray(), 0);
  };
  PdfObject* catalog = document.GetCatalog();
  if (catalog != nullptr && catalog->IsDictionary()) enter(catalog->GetIndirectKey(PdfName("Pages")));
  while (!walk.empty()) {
    auto& [kids, next] = walk.back();
    if (next == kids->size()) {
      walk.pop_back();
      continue;
    }
    const PdfObject& kid = (*kids)[next++];
    enter(kid.IsReference() ? document.GetObjects().GetObject(kid.GetReference()) : nullptr);
  }
  return pages;
}

PdfDocumentPtr copy_pages(PdfMemDocument& source, const std::vector<PdfObject*>& pages) {
  auto target = std::make_unique<PdfMemDocument>();
  ObjectCopier copier(source.GetObjects(), target->GetObjects());
  for (const PdfObject* page : pages) copier.keep_page(page->Reference());

  static const PdfName kInheritable[] = {PdfName("Resources"), PdfName("MediaBox"),
                                         PdfName("CropBox"), PdfName("Rotate")};
  InheritedKeys inherited(source.GetObjects());
  std::vector<PdfObject*> copies;
  for (const PdfObject* page : pages) {
    PdfObject* copied = copier.copy(page->Reference());
    copier.finish();
    for (const auto& key : kInheritable) {
      if (copied->GetDictionary().HasKey(key)) continue;
      if (const PdfObject* value = inherited.find(*page, key))
        copied->GetDictionary().AddKey(key, PdfObject(copier.value_of(*value)));
    }
    copier.finish();
    copies.push_back(copied);
  }
  target->GetPagesTree()->InsertPages(ePdfPageInsertionPoint_InsertBeforeFirstPage, copies);
  return target;
}

std::vector<char> pdf_bytes(PdfMemDocument& document) {
  PdfRefCountedBuffer buffer;
  PdfOutputDevice device(&buffer);
  document.Write(&device);
  return std::vector<char>(buffer.GetBuffer(), buffer.GetBuffer() + device.GetLength());
}

void write_pdf(PdfMemDocument& document, const boost::filesystem::path& path) {
  ReplacementFile out(path, ReplacedTarget::kRegularFileThroughLinks);
  {
    PdfOutputDevice device(&out.stream());
    document.Write(&device);
    device.Flush();
  }
  out.commit();
}
