// The editor's support for each language, loaded with the first file of that language. JavaScript,
// TypeScript and HTML have full grammars; the rest use the stream modes of CodeMirror 5. A
// language without support here edits as plain text.
import { StreamLanguage, type StreamParser } from "@codemirror/language";
import type { Extension } from "@codemirror/state";

type Loader = (language: string) => Promise<Extension>;

// (a mode without a name of its own is named after the language)
const stream =
  <M>(load: () => Promise<M>, pick: (m: M) => StreamParser<unknown>): Loader =>
  async (language) => {
    const parser = pick(await load());
    return StreamLanguage.define({ ...parser, name: parser.name || language });
  };

const clike = () => import("@codemirror/legacy-modes/mode/clike");
const css = () => import("@codemirror/legacy-modes/mode/css");

const LOADERS: Readonly<Record<string, Loader>> = {
  typescript: async () => (await import("@codemirror/lang-javascript")).javascript({ jsx: true, typescript: true }),
  javascript: async () => (await import("@codemirror/lang-javascript")).javascript({ jsx: true }),
  html: async () => (await import("@codemirror/lang-html")).html(),
  json: stream(
    () => import("@codemirror/legacy-modes/mode/javascript"),
    (m) => m.json,
  ),
  python: stream(
    () => import("@codemirror/legacy-modes/mode/python"),
    (m) => m.python,
  ),
  rust: stream(
    () => import("@codemirror/legacy-modes/mode/rust"),
    (m) => m.rust,
  ),
  go: stream(
    () => import("@codemirror/legacy-modes/mode/go"),
    (m) => m.go,
  ),
  ruby: stream(
    () => import("@codemirror/legacy-modes/mode/ruby"),
    (m) => m.ruby,
  ),
  java: stream(clike, (m) => m.java),
  kotlin: stream(clike, (m) => m.kotlin),
  scala: stream(clike, (m) => m.scala),
  dart: stream(clike, (m) => m.dart),
  c: stream(clike, (m) => m.c),
  cpp: stream(clike, (m) => m.cpp),
  csharp: stream(clike, (m) => m.csharp),
  swift: stream(
    () => import("@codemirror/legacy-modes/mode/swift"),
    (m) => m.swift,
  ),
  bash: stream(
    () => import("@codemirror/legacy-modes/mode/shell"),
    (m) => m.shell,
  ),
  yaml: stream(
    () => import("@codemirror/legacy-modes/mode/yaml"),
    (m) => m.yaml,
  ),
  ini: stream(
    () => import("@codemirror/legacy-modes/mode/properties"),
    (m) => m.properties,
  ),
  sql: stream(
    () => import("@codemirror/legacy-modes/mode/sql"),
    (m) => m.standardSQL,
  ),
  css: stream(css, (m) => m.css),
  scss: stream(css, (m) => m.sCSS),
  less: stream(css, (m) => m.less),
  xml: stream(
    () => import("@codemirror/legacy-modes/mode/xml"),
    (m) => m.xml,
  ),
  dockerfile: stream(
    () => import("@codemirror/legacy-modes/mode/dockerfile"),
    (m) => m.dockerFile,
  ),
  lua: stream(
    () => import("@codemirror/legacy-modes/mode/lua"),
    (m) => m.lua,
  ),
  r: stream(
    () => import("@codemirror/legacy-modes/mode/r"),
    (m) => m.r,
  ),
};

/** Whether the editor has support for `language` (an editor language name, "html" included). */
export function hasLanguageSupport(language: string): boolean {
  return Object.hasOwn(LOADERS, language);
}

/** The editor extension for `language`, or null when it has none or its module failed to load. */
export async function loadLanguageSupport(language: string): Promise<Extension | null> {
  if (!hasLanguageSupport(language)) return null;
  try {
    return await LOADERS[language](language);
  } catch {
    return null;
  }
}
