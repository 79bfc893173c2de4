// The program's commands: invoke("convert", {files, outDir}) settles once
// with the command's JSON answer, or throws its error text.
import { call } from "./support.js";

export function invoke(command, args = {}) {
  if (typeof command !== "string" || command === "" || command.includes(".")) {
    return Promise.reject(`no such command: ${command}`);
  }
  return call(command, args);
}
