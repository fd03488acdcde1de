/*
 * Finds plug-ins by walking folders and by reading LV2 descriptions with lilv, appending what it
 * finds to the caller's vector without clearing it. Folder paths first become text without a
 * trailing slash, so a child's path is built by adding "/" and its name. Seam plug-ins are
 * recognised by their files alone. LV2 plug-ins come from a lilv world that is filled bundle by
 * bundle and then listed, and the world must live until the last entry is built. Folders that
 * can't be opened are skipped silently.
 */
#include "Vodove/Hosting/PluginScanner.h"

#include <dirent.h>
#include <lilv/lilv.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Vodove/Hosting/LV2Bundles.h"

namespace Vodove {

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder, and a dangling link is
// neither folder nor file.
bool IsFolder(const String& path) {
  struct stat st;
  return ::stat(path.CStr(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const String& path) {
  struct stat st;
  return ::stat(path.CStr(), &st) == 0 && S_ISREG(st.st_mode);
}

// Entry names of a folder in the order the file system returns them.
std::vector<String> ListEntries(const String& folder) {
  std::vector<String> names;
  DIR* dir = ::opendir(folder.CStr());
  // A folder that can't be opened looks the same to the caller as an empty one.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    // Without this test WalkFolder would enter the folder itself again through "." and its parent
    // through "..".
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    names.push_back(String(entry->d_name));
  }
  ::closedir(dir);
  return names;
}

// The text of a folder path without its trailing separator.
String FolderText(const Util::FolderPath& folder) {
  // The loop below stops at one character, so the root stays "/", while "/usr/lib/lv2/" becomes
  // "/usr/lib/lv2".
  String text = folder.GetPathString();
  while (text.Length() > 1 && text.EndsWith(String("/"))) text.Truncate(text.Length() - 1);
  return text;
}

// Depth is 0 for a folder from the caller's list and 1 for its immediate subfolder, the last level
// entered. From "/p" the walk finds "/p/a/b.so" but not "/p/a/b/c.so".
void WalkFolder(std::vector<PluginScanner::FoundPlugin>& out, const String& folder, int depth) {
  for (const String& name : ListEntries(folder)) {
    String file = folder + String("/") + name;
    if (IsFolder(file)) {
      // A bundle is recorded and not entered, so libraries inside it don't appear as entries of
      // their own.
      if (IsFile(file + String("/Contents/Info.plist")) || IsFile(file + String("/Contents/Info.json"))) {
        Util::FilePath path(file);
        out.push_back({path, Util::FolderPath(file).GetNameWithoutExtension(), PluginID::makeVST(path.GetPathString(), 0)});
      } else if (depth == 0) {
        WalkFolder(out, file, 1);
      }
    } else if (name.EndsWith(String(".so")) && IsFile(file)) {
      Util::FilePath path(file);
      out.push_back({path, path.GetFileNameWithoutExtension(), PluginID::makeVST(path.GetPathString(), 0)});
    }
  }
}

// A null node gives an empty String, so callers need only test for emptiness.
String NodeText(const LilvNode* node) { return node && lilv_node_as_string(node) ? String(lilv_node_as_string(node)) : String(); }

// The name of an LV2 core class from its URI, for a world that holds no
// description of the classes (bundles are loaded one by one):
// "...#CompressorPlugin" is "Compressor", "...#ParaEQPlugin" "Parametric EQ".
String ClassNameFromURI(const std::string& uri) {
  const std::string prefix = LILV_NS_LV2;
  // An empty result also tells LV2GroupName that the URI lies outside the LV2 core namespace.
  if (uri.compare(0, prefix.size(), prefix) != 0) return String();
  std::string word = uri.substr(prefix.size());
  // The size test keeps the bare word "Plugin" from shrinking to nothing.
  if (word.size() > 6 && word.compare(word.size() - 6, 6, "Plugin") == 0) word.resize(word.size() - 6);
  // The splitting below would turn these two into "Para EQ" and "Multi EQ", so they are answered
  // first.
  if (word == "ParaEQ") return String("Parametric EQ");
  if (word == "MultiEQ") return String("Multiband EQ");
  std::string spaced;
  for (size_t i = 0; i < word.size(); ++i) {
    const bool upper = word[i] >= 'A' && word[i] <= 'Z';
    // A space goes only between a lower-case and an upper-case letter: "DelayLine" becomes "Delay
    // Line", while "EQ" stays whole.
    if (i > 0 && upper && word[i - 1] >= 'a' && word[i - 1] <= 'z') spaced += ' ';
    spaced += word[i];
  }
  return String(spaced.c_str());
}

// What the plug-in list groups an LV2 plug-in by: its class's label without
// a trailing " Plugin" ("Compressor Plugin" is "Compressor"), or the class's
// name from its URI where no bundle describes the classes; for a plug-in of
// the root class alone, its author's name, else its project's name.
String LV2GroupName(LilvWorld* world, const LilvPlugin* plugin) {
  const std::string root = LILV_NS_LV2 "Plugin";
  const LilvPluginClass* kind = lilv_plugin_get_class(plugin);
  const char* kindURI = kind ? lilv_node_as_uri(lilv_plugin_class_get_uri(kind)) : nullptr;
  // The root class tells nothing about the kind of plug-in, so it falls through to the sources
  // below.
  if (kindURI && root != kindURI) {
    String label = NodeText(lilv_plugin_class_get_label(kind));
    // " Plugin" has 7 characters; a label made of nothing else is left as it is.
    if (label.EndsWith(String(" Plugin")) && label.Length() > 7) label.Truncate(label.Length() - 7);
    if (!label.IsEmpty()) return label;
  }
  // The classes it names itself, the first in byte order.
  std::string named;
  LilvNode* rdfType = lilv_new_uri(world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
  // The collection is ours to free, but the nodes taken from it belong to it, so their text is
  // kept in std::string.
  if (LilvNodes* types = lilv_plugin_get_value(plugin, rdfType)) {
    LILV_FOREACH (nodes, it, types) {
      const LilvNode* type = lilv_nodes_get(types, it);
      if (!lilv_node_is_uri(type)) continue;
      const std::string text = lilv_node_as_uri(type);
      // Taking the smallest URI makes the choice independent of the order in which lilv lists the
      // types.
      if (text != root && !ClassNameFromURI(text).IsEmpty() && (named.empty() || text < named)) named = text;
    }
    lilv_nodes_free(types);
  }
  lilv_node_free(rdfType);
  if (!named.empty()) return ClassNameFromURI(named);
  String group;
  if (LilvNode* author = lilv_plugin_get_author_name(plugin)) {
    group = NodeText(author);
    lilv_node_free(author);
  }
  // An author with an empty name counts as no author, and the project is tried next.
  if (!group.IsEmpty()) return group;
  if (LilvNode* project = lilv_plugin_get_project(plugin)) {
    LilvNode* doapName = lilv_new_uri(world, "http://usefulinc.com/ns/doap#name");
    if (LilvNode* projectName = lilv_world_get(world, project, doapName, nullptr)) {
      group = NodeText(projectName);
      lilv_node_free(projectName);
    }
    lilv_node_free(doapName);
    lilv_node_free(project);
  }
  return group;
}

}  // namespace

// A folder listed twice yields its plug-ins twice, as nothing here drops duplicates.
void PluginScanner::scanVST(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>& folders) {
  for (const Util::FolderPath& folder : folders) {
    String text = FolderText(folder);
    if (!text.IsEmpty() && IsFolder(text)) WalkFolder(out, text, 0);
  }
}

void PluginScanner::scanDX(std::vector<FoundPlugin>&) {}

void PluginScanner::scanAU(std::vector<FoundPlugin>&, uint32_t& seed) { seed = 0; }

void LoadLV2Bundles(LilvWorld* world, const std::vector<Util::FolderPath>& folders) {
  const std::vector<Util::FolderPath> used = folders.empty() ? PluginScanner::DefaultLV2Folders() : folders;
  for (const Util::FolderPath& folder : used) {
    String text = FolderText(folder);
    if (text.IsEmpty() || !IsFolder(text)) continue;
    for (const String& name : ListEntries(text)) {
      String bundle = text + String("/") + name;
      if (!IsFolder(bundle) || !IsFile(bundle + String("/manifest.ttl"))) continue;
      // lilv wants a bundle URI with a trailing slash.
      LilvNode* uri = lilv_new_file_uri(world, nullptr, (bundle + String("/")).CStr());
      if (uri) lilv_world_load_bundle(world, uri);
      // The node stays ours after the load, and lilv_node_free accepts null.
      lilv_node_free(uri);
    }
  }
}

String LV2LibraryPath(const LilvPlugin* plugin) {
  // A description without lv2:binary has no library node.
  const char* uri = lilv_node_as_uri(lilv_plugin_get_library_uri(plugin));
  if (!uri) return String();
  String library;
  // The parsed path is allocated by lilv and must go back through lilv_free. A URI that isn't a
  // file URI gives null, and so an empty path.
  if (char* path = lilv_file_uri_parse(uri, nullptr)) {
    library = String(path);
    lilv_free(path);
  }
  return library;
}

void PluginScanner::scanLV2(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>& folders) {
  LilvWorld* world = lilv_world_new();
  if (!world) return;
  LoadLV2Bundles(world, folders);
  const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
  LILV_FOREACH (plugins, i, plugins) {
    const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
    String uri = NodeText(lilv_plugin_get_uri(plugin));
    if (uri.IsEmpty()) continue;
    String library = LV2LibraryPath(plugin);
    LilvNode* nameNode = lilv_plugin_get_name(plugin);
    // A plug-in without a name is still listed, under its URI.
    String name = nameNode ? NodeText(nameNode) : uri;
    lilv_node_free(nameNode);
    out.push_back({library.IsEmpty() ? Util::FilePath() : Util::FilePath(library), name,
                   PluginID::makeLV2(uri), LV2GroupName(world, plugin)});
  }
  // Freed last, because the plug-in list, the plug-ins and their URI nodes belong to the world.
  lilv_world_free(world);
}

std::vector<Util::FolderPath> PluginScanner::DefaultLV2Folders() {
  std::vector<Util::FolderPath> folders;
  const char* env = std::getenv("LV2_PATH");
  // A non-empty LV2_PATH replaces the default folders instead of adding to them. Empty parts are
  // dropped, so "/a::/b" gives "/a" and "/b".
  if (env && *env) {
    for (const String& part : String(env).Split(':'))
      if (!part.IsEmpty()) folders.push_back(Util::FolderPath(part));
    return folders;
  }
  const char* home = std::getenv("HOME");
  if (home && *home) folders.push_back(Util::FolderPath(String(home) + String("/.lv2")));
  folders.push_back(Util::FolderPath("/usr/local/lib/lv2"));
  folders.push_back(Util::FolderPath("/usr/lib/lv2"));
  return folders;
}

}  // namespace Vodove
