/*
 * Reads a zip archive held in memory into a list of members, without copying its bytes. open
 * checks every entry first and only then takes the bytes and the members, so the view is either
 * complete or empty. find and storedBytes then look members up in that list, and storedBytes hands
 * back pointers into the caller's own buffer.
 */
#include "core/platform/ZipView.h"

#include <cstring>

#include "core/platform/internal/ZipDirectory.h"

namespace zr::fs {

bool ZipView::open(const void* data, size_t size) {
    // The view is emptied first, so a failed open leaves no members and no bytes from an earlier
    // archive.
    data_ = nullptr;
    size_ = 0;
    members_.clear();
    if (!data) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The last end record is the archive's own; a record earlier in a comment is not read.
    std::vector<std::vector<impl::ZipDirEntry>> directories = impl::readZipDirectories(bytes, size);
    if (directories.empty() || impl::zipEntriesOverlap(directories.front())) return false;
    std::vector<ZipMember> members;
    members.reserve(directories.front().size());
    for (const impl::ZipDirEntry& entry : directories.front()) {
        uint64_t header = impl::zipLocalHeaderSize(bytes, size, entry.begin);
        if (header == 0) return false;
        uint64_t start = entry.begin + header;
        // The test subtracts from size rather than adding to start, so a huge compSize cannot wrap
        // around. For example, with size 100, start 90 and compSize 20, the test sees 20 > 10 and
        // refuses the archive.
        if (start > size || entry.compSize > size - start) return false;
        ZipMember member;
        member.name = String(entry.name.c_str(), entry.name.size());
        // A name holding a NUL byte would read as another name: such an archive is refused.
        if (member.name.len() != entry.name.size()) return false;
        member.size = entry.size;
        member.storedSize = entry.compSize;
        member.method = uint32_t(impl::zipLocalMethod(bytes, size, entry.begin));
        member.dataOffset = start;
        members.push_back(std::move(member));
    }
    data_ = bytes;
    size_ = size;
    members_ = std::move(members);
    return true;
}

int64_t ZipView::find(const String& name) const {
    // This is a linear scan, and when two members share a name the first in directory order wins.
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].name == name) return int64_t(i);
    return -1;
}

const unsigned char* ZipView::storedBytes(size_t index, size_t& size) const {
    size = 0;
    if (index >= members_.size()) return nullptr;
    const ZipMember& member = members_[index];
    // Only a stored member whose extracted and stored sizes agree is handed out; any other member
    // gives null with size 0.
    if (member.method != 0 || member.size != member.storedSize) return nullptr;
    size = size_t(member.size);
    return data_ + member.dataOffset;
}

}  // namespace zr::fs
