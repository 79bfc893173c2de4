// Shared by the shell's script modules: one call over the shell's bridge.
// A call settles once: with the answer, or by throwing the error's text.

export function errorText(error) {
  if (error instanceof Error) return error.message;
  return String(error);
}

export async function call(cmd, args = {}) {
  const handler = window.webkit?.messageHandlers?.vestrim;
  if (!handler) throw "The window's bridge is not available.";
  try {
    return await handler.postMessage({ cmd, args });
  } catch (error) {
    throw errorText(error);
  }
}
