// The shell's opener: reveal a file or folder in the file manager, open web,
// mail and telephone addresses with their default handler. Importing it also
// hands link clicks that would open a new window to the default handler.
import { call } from "./support.js";

export function revealItemInDir(path) {
  return call("opener.reveal_item_in_dir", { path: String(path) });
}

export function openUrl(url) {
  return call("opener.open_url", { url: String(url) });
}

export function openPath(path) {
  return call("opener.open_path", { path: String(path) });
}

const kHandedOver = ["http:", "https:", "mailto:", "tel:"];

document.addEventListener("click", (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
  if (!link) return;
  if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
  let url;
  try {
    url = new URL(link.href, document.baseURI);
  } catch {
    return;
  }
  if (!kHandedOver.includes(url.protocol)) return;
  event.preventDefault();
  openUrl(url.href).catch(() => {});
});
