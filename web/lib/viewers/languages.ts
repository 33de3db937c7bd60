// Which editor language a code or text file is written in, told from its name: by extension, or by
// the special names of build and shell files (Dockerfile, Makefile, .bashrc, …).

export const CODE_LANGUAGES = [
  "typescript",
  "javascript",
  "json",
  "rust",
  "go",
  "python",
  "ruby",
  "java",
  "kotlin",
  "swift",
  "c",
  "cpp",
  "csharp",
  "php",
  "bash",
  "yaml",
  "ini",
  "sql",
  "css",
  "scss",
  "less",
  "xml",
  "dockerfile",
  "makefile",
  "graphql",
  "lua",
  "r",
  "dart",
  "scala",
  "plaintext",
] as const;

export type CodeLanguage = (typeof CODE_LANGUAGES)[number];

const BY_EXTENSION: Readonly<Record<string, CodeLanguage>> = {
  ts: "typescript",
  tsx: "typescript",
  js: "javascript",
  jsx: "javascript",
  mjs: "javascript",
  cjs: "javascript",
  json: "json",
  jsonc: "json",
  rs: "rust",
  go: "go",
  py: "python",
  rb: "ruby",
  java: "java",
  kt: "kotlin",
  swift: "swift",
  c: "c",
  h: "c",
  cpp: "cpp",
  cc: "cpp",
  hpp: "cpp",
  cs: "csharp",
  php: "php",
  sh: "bash",
  bash: "bash",
  zsh: "bash",
  yml: "yaml",
  yaml: "yaml",
  toml: "ini",
  ini: "ini",
  sql: "sql",
  css: "css",
  scss: "scss",
  less: "less",
  xml: "xml",
  svg: "xml",
  vue: "xml",
  dockerfile: "dockerfile",
  makefile: "makefile",
  graphql: "graphql",
  gql: "graphql",
  lua: "lua",
  r: "r",
  dart: "dart",
  scala: "scala",
};

const BY_NAME: Readonly<Record<string, CodeLanguage>> = {
  dockerfile: "dockerfile",
  containerfile: "dockerfile",
  makefile: "makefile",
  gnumakefile: "makefile",
  gemfile: "ruby",
  rakefile: "ruby",
  vagrantfile: "ruby",
  brewfile: "ruby",
  ".bashrc": "bash",
  ".bash_profile": "bash",
  ".bash_aliases": "bash",
  ".zshrc": "bash",
  ".zprofile": "bash",
  ".profile": "bash",
  ".npmrc": "ini",
  ".yarnrc": "ini",
  ".editorconfig": "ini",
  ".gitconfig": "ini",
};

/**
 * The language of the file at `relPath`. Its name decides first (the last path segment in lower
 * case: the special names, and names beginning "dockerfile." or "makefile."), then its extension;
 * anything else is "plaintext".
 */
export function codeLanguageOf(relPath: string): CodeLanguage {
  const base = relPath.slice(Math.max(relPath.lastIndexOf("/"), relPath.lastIndexOf("\\")) + 1).toLowerCase();
  if (Object.hasOwn(BY_NAME, base)) return BY_NAME[base];
  if (base.startsWith("dockerfile.")) return "dockerfile";
  if (base.startsWith("makefile.")) return "makefile";
  const dot = base.lastIndexOf(".");
  const ext = dot < 0 ? "" : base.slice(dot + 1);
  return Object.hasOwn(BY_EXTENSION, ext) ? BY_EXTENSION[ext] : "plaintext";
}
