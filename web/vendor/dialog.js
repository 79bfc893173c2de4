// The shell's dialogs. open() answers a path, a list of paths (multiple) or
// null when cancelled; save() a path or null.
import { call } from "./support.js";

function filtersOf(options) {
  return (options.filters ?? []).map((f) => ({ name: String(f.name ?? ""), extensions: (f.extensions ?? []).map(String) }));
}

export function open(options = {}) {
  return call("dialog.open", {
    multiple: Boolean(options.multiple),
    directory: Boolean(options.directory),
    title: String(options.title ?? ""),
    defaultPath: String(options.defaultPath ?? ""),
    filters: filtersOf(options),
  });
}

export function save(options = {}) {
  return call("dialog.save", {
    title: String(options.title ?? ""),
    defaultPath: String(options.defaultPath ?? ""),
    filters: filtersOf(options),
  });
}

export function message(text, options = {}) {
  return call("dialog.message", { message: String(text), title: String(options.title ?? "") });
}
