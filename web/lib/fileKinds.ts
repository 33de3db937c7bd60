/** What a file is, told from its name alone: its kind and its MIME type. */
import { extensionOf } from "@/lib/paths";

export { extensionOf };

/** The last segment of a path, lower-cased. */
function baseName(name: string): string {
  const slash = Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\"));
  return name.slice(slash + 1).toLowerCase();
}

export const FILE_KINDS = [
  "markdown",
  "link",
  "pdf",
  "csv",
  "xlsx",
  "docx",
  "pptx",
  "hwp",
  "hwpx",
  "html",
  "canvas",
  "mindmap",
  "image",
  "audio",
  "video",
  "code",
  "text",
  "other",
] as const;

export type FileKind = (typeof FILE_KINDS)[number];

/** The name ".env" or a name beginning ".env." (compared in lower case). */
function isEnvName(base: string): boolean {
  return base === ".env" || base.startsWith(".env.");
}

const CODE_NAMES = new Set([
  "dockerfile",
  "containerfile",
  "makefile",
  "gnumakefile",
  "gemfile",
  "rakefile",
  "vagrantfile",
  "brewfile",
  ".bashrc",
  ".bash_profile",
  ".bash_aliases",
  ".zshrc",
  ".zprofile",
  ".profile",
  ".npmrc",
  ".yarnrc",
  ".editorconfig",
  ".gitconfig",
]);

type Row = { kind: FileKind; exts?: readonly string[]; name?: (base: string) => boolean };

/** Ordered: the first matching row wins. */
const KIND_ROWS: readonly Row[] = [
  { kind: "markdown", exts: ["md", "markdown", "mdx"] },
  { kind: "link", exts: ["lnk"] },
  { kind: "pdf", exts: ["pdf"] },
  { kind: "csv", exts: ["csv", "tsv"] },
  { kind: "xlsx", exts: ["xlsx", "xlsm", "xls"] },
  { kind: "docx", exts: ["docx"] },
  { kind: "pptx", exts: ["pptx"] },
  { kind: "hwp", exts: ["hwp"] },
  { kind: "hwpx", exts: ["hwpx"] },
  { kind: "html", exts: ["html", "htm"] },
  { kind: "canvas", exts: ["canvas"] },
  { kind: "mindmap", exts: ["xmind"] },
  { kind: "image", exts: ["png", "jpg", "jpeg", "gif", "webp", "bmp", "svg", "avif", "ico"] },
  { kind: "audio", exts: ["mp3", "wav", "ogg", "oga", "m4a", "aac", "flac", "webm", "opus"] },
  { kind: "video", exts: ["mp4", "mov", "webm", "mkv", "avi", "m4v"] },
  {
    kind: "code",
    exts: [
      "ts",
      "tsx",
      "js",
      "jsx",
      "mjs",
      "cjs",
      "json",
      "jsonc",
      "rs",
      "go",
      "py",
      "rb",
      "java",
      "kt",
      "swift",
      "c",
      "h",
      "cpp",
      "cc",
      "hpp",
      "cs",
      "php",
      "sh",
      "bash",
      "zsh",
      "yml",
      "yaml",
      "toml",
      "ini",
      "sql",
      "css",
      "scss",
      "less",
      "xml",
      "svg",
      "vue",
      "dockerfile",
      "makefile",
      "graphql",
      "gql",
      "lua",
      "r",
      "dart",
      "scala",
    ],
  },
  {
    kind: "text",
    name: isEnvName,
    exts: ["txt", "text", "log", "env", "csv", "gitignore", "dockerignore", "npmignore", "eslintignore", "prettierignore"],
  },
  {
    kind: "code",
    name: (base) => CODE_NAMES.has(base) || base.startsWith("dockerfile.") || base.startsWith("makefile."),
  },
];

/** The kind of a file by its name: "markdown", "image", "code", … or "other". */
export function fileKindOf(name: string): FileKind {
  const base = baseName(name);
  const ext = extensionOf(name);
  for (const row of KIND_ROWS) {
    if (row.name?.(base)) return row.kind;
    if (ext && row.exts?.includes(ext)) return row.kind;
  }
  return "other";
}

const MIME_BY_EXT: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  bmp: "image/bmp",
  svg: "image/svg+xml",
  avif: "image/avif",
  ico: "image/x-icon",
  pdf: "application/pdf",
  csv: "text/csv",
  tsv: "text/tab-separated-values",
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  xlsm: "application/vnd.ms-excel.sheet.macroEnabled.12",
  xls: "application/vnd.ms-excel",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  pptx: "application/vnd.openxmlformats-officedocument.presentationml.presentation",
  hwp: "application/x-hwp",
  hwpx: "application/hwp+zip",
  html: "text/html",
  htm: "text/html",
  md: "text/markdown",
  markdown: "text/markdown",
  json: "application/json",
  canvas: "application/json",
  xmind: "application/vnd.xmind.workbook",
  lnk: "application/json",
  txt: "text/plain",
  mp3: "audio/mpeg",
  wav: "audio/wav",
  ogg: "audio/ogg",
  oga: "audio/ogg",
  opus: "audio/ogg",
  m4a: "audio/mp4",
  aac: "audio/aac",
  flac: "audio/flac",
  webm: "audio/webm",
  mp4: "video/mp4",
  mov: "video/quicktime",
};

/** The MIME type of a file by its extension; ".env" names are plain text; else octet-stream. */
export function mimeOf(name: string): string {
  const ext = extensionOf(name);
  if (Object.hasOwn(MIME_BY_EXT, ext)) return MIME_BY_EXT[ext];
  if (isEnvName(baseName(name))) return "text/plain";
  return "application/octet-stream";
}
