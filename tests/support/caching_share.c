/* A file server of the tests' own that caches as sshfs does with its default options: the
 * kernel keeps a file's attributes and names for 20 s, and a descriptor kept open reads from
 * the page cache until then, while an open afresh reads what the server holds now. It serves
 * the directory it was started in (its working directory, taken before the mount, so that it
 * may mount over that same directory and the test write "on the server" beneath the mount).
 *
 *   caching_share MOUNTPOINT          (in a mount namespace of the test's own, as root)
 *
 * SIGSTOP makes it a server that stops answering; SIGTERM unmounts and ends it. */
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

static int root = -1;

/* The path below the served directory: "/pcb/x" is "pcb/x", "/" is ".". */
static const char* Below(const char* path) {
  while (*path == '/') ++path;
  return *path == '\0' ? "." : path;
}

static void* Init(struct fuse_conn_info* connection, struct fuse_config* config) {
  (void)connection;
  config->attr_timeout = 20;
  config->entry_timeout = 20;
  config->negative_timeout = 0;
  config->use_ino = 1;
  config->kernel_cache = 0;
  return NULL;
}

static int GetAttr(const char* path, struct stat* info, struct fuse_file_info* file) {
  if (file != NULL) return fstat((int)file->fh, info) == 0 ? 0 : -errno;
  return fstatat(root, Below(path), info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                   struct fuse_file_info* file, enum fuse_readdir_flags flags) {
  (void)offset;
  (void)file;
  (void)flags;
  const int descriptor = openat(root, Below(path), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return -errno;
  DIR* directory = fdopendir(descriptor);
  if (directory == NULL) {
    close(descriptor);
    return -errno;
  }
  for (struct dirent* entry = readdir(directory); entry != NULL; entry = readdir(directory)) {
    fill(buffer, entry->d_name, NULL, 0, 0);
  }
  closedir(directory);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* file) {
  const int descriptor = openat(root, Below(path), file->flags & ~O_NOFOLLOW);
  if (descriptor < 0) return -errno;
  file->fh = (uint64_t)descriptor;
  return 0;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* file) {
  const int descriptor = openat(root, Below(path), file->flags | O_CREAT, mode);
  if (descriptor < 0) return -errno;
  file->fh = (uint64_t)descriptor;
  return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset,
                struct fuse_file_info* file) {
  (void)path;
  const ssize_t count = pread((int)file->fh, buffer, size, offset);
  return count < 0 ? -errno : (int)count;
}

static int Write(const char* path, const char* buffer, size_t size, off_t offset,
                 struct fuse_file_info* file) {
  (void)path;
  const ssize_t count = pwrite((int)file->fh, buffer, size, offset);
  return count < 0 ? -errno : (int)count;
}

static int Release(const char* path, struct fuse_file_info* file) {
  (void)path;
  close((int)file->fh);
  return 0;
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* file) {
  if (file != NULL) return ftruncate((int)file->fh, size) == 0 ? 0 : -errno;
  const int descriptor = openat(root, Below(path), O_WRONLY);
  if (descriptor < 0) return -errno;
  const int result = ftruncate(descriptor, size) == 0 ? 0 : -errno;
  close(descriptor);
  return result;
}

static int Unlink(const char* path) {
  return unlinkat(root, Below(path), 0) == 0 ? 0 : -errno;
}

static int MakeDirectory(const char* path, mode_t mode) {
  return mkdirat(root, Below(path), mode) == 0 ? 0 : -errno;
}

static int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  return renameat(root, Below(from), root, Below(to)) == 0 ? 0 : -errno;
}

static int StatFs(const char* path, struct statvfs* info) {
  (void)path;
  return fstatvfs(root, info) == 0 ? 0 : -errno;
}

static const struct fuse_operations Operations = {
    .init = Init,
    .getattr = GetAttr,
    .readdir = ReadDir,
    .open = Open,
    .create = Create,
    .read = Read,
    .write = Write,
    .release = Release,
    .truncate = Truncate,
    .unlink = Unlink,
    .mkdir = MakeDirectory,
    .rename = Rename,
    .statfs = StatFs,
};

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fprintf(stderr, "usage: caching_share MOUNTPOINT\n");
    return 2;
  }
  root = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    perror("caching_share: .");
    return 1;
  }
  char* arguments[] = {argv[0], "-f", "-s", "-o", "fsname=cachingshare,subtype=cachingshare",
                       argv[1], NULL};
  return fuse_main(6, arguments, &Operations, NULL);
}
