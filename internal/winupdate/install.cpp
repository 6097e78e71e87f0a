/*
 * Swaps new files into the program folder one by one and undoes the whole series if a step fails.
 * For each name it checks the folders above the target, moves the old file to the work folder,
 * then moves the new one in, noting progress in a list of changes. The last step is the caller's
 * confirmation, and rollback() walks the same list when anything goes wrong. Files are moved by
 * rename, so the work folder must be on the program folder's volume.
 */
#include "internal/winupdate/install.h"

#include "internal/winupdate/unpack.h"

namespace qv::winupdate {

namespace {

// One file's progress: backup is set once the old file has moved away, installed once the new one
// is in place. rollback() undoes just what these two record.
struct Change {
    fs::path target;
    fs::path backup;  // empty when there was no old file
    bool installed = false;
};

// Goes backwards through the changes and carries on after an error, so that as many old files as
// possible return. Without errors the result names just the cause; otherwise it lists them all and
// sets restoreFailed.
InstallResult rollback(FileSystem& fs, const fs::path& workDir, std::vector<Change>& changes,
                       const std::string& cause) {
    std::vector<std::string> errors;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (it->installed) {
            // The new file must go first, because rename never replaces an existing target.
            if (std::string e = fs.remove(it->target); !e.empty()) errors.push_back(e);
        }
        if (!it->backup.empty()) {
            if (std::string e = fs.rename(it->backup, it->target); !e.empty()) errors.push_back(e);
        }
    }
    if (errors.empty()) return {"更新失败，已恢复旧版本：" + cause, false};
    std::string list;
    for (const std::string& e : errors) {
        if (!list.empty()) list += '\n';
        list += e;
    }
    return {cause + "；" + kRestoreFailed + "，请保留备份目录 " + pathText(workDir) + "：" + list,
            true};
}

}  // namespace

InstallResult install(FileSystem& fs, const fs::path& programDirIn, const fs::path& workDir,
                      const std::vector<std::string>& names, const Confirm& confirm) {
    fs::path programDir = programDirIn.lexically_normal();
    // A trailing separator would make programDir differ from the parent paths compared below, and
    // the walk would climb past it. The second test leaves a bare root such as "C:\" alone.
    if (!programDir.has_filename() && programDir.has_relative_path()) {
        programDir = programDir.parent_path();  // "C:\\prog\\" -> "C:\\prog"
    }
    // Names must match the manifest from its start, so a shorter list is accepted but a longer one
    // cannot be.
    if (names.empty() || names.size() > kManifest.size()) return {"无效的更新文件列表", false};

    std::vector<Change> changes;
    for (size_t i = 0; i < names.size(); ++i) {
        // Only manifest names reach a path, so nothing can leave the folder.
        if (names[i] != kManifest[i]) return rollback(fs, workDir, changes, "无效的更新文件名");
        const fs::path target = joinName(programDir, names[i]);

        // A sub-folder replaced by a file, link or junction would send the
        // new file elsewhere; look at each without following links.
        std::vector<fs::path> folders;
        for (fs::path f = target.parent_path(); f != programDir && f.has_relative_path();
             f = f.parent_path()) {
            folders.push_back(f);
        }
        for (const fs::path& f : folders) {
            Examined ex = fs.examine(f);
            if (!ex.error.empty()) return rollback(fs, workDir, changes, ex.error);
            if (ex.kind != EntryKind::Missing && ex.kind != EntryKind::Directory) {
                return rollback(fs, workDir, changes, "资源目录无效：" + pathText(f));
            }
        }
        if (std::string e = fs.createDirectories(target.parent_path()); !e.empty()) {
            return rollback(fs, workDir, changes, e);
        }

        Change change{target, {}, false};
        Examined ex = fs.examine(target);
        if (!ex.error.empty()) return rollback(fs, workDir, changes, ex.error);
        if (ex.kind != EntryKind::Missing) {
            if (ex.kind != EntryKind::Regular) {
                return rollback(fs, workDir, changes, "不能替换：" + names[i]);
            }
            const fs::path backup = workDir / ("backup-" + std::to_string(i));
            if (std::string e = fs.rename(target, backup); !e.empty()) {
                return rollback(fs, workDir, changes, e);
            }
            change.backup = backup;
        }
        // Recorded before the new file moves in: if that rename fails, rollback() still finds the
        // backup and returns it.
        changes.push_back(change);
        if (std::string e = fs.rename(joinName(workDir / "new", names[i]), target); !e.empty()) {
            return rollback(fs, workDir, changes, e);
        }
        changes.back().installed = true;
    }
    // Backups are still in the work folder at this point, so a program that does not confirm can
    // be rolled back.
    if (std::string e = confirm(programDir / "QuorvexNative.exe"); !e.empty()) {
        return rollback(fs, workDir, changes, e);
    }
    return {};
}

}  // namespace qv::winupdate
