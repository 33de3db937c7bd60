// A skill: a reusable instruction for the workspace's agents; its reading from what a file holds,
// its names on disk, its readable export and the SKILL.md the CLI agents read.
import { type Fields, defined, readList, text } from "../codec";
import { quoted, slugOf, stepOutline, type Workflow } from "../workflows/model";

export interface Skill {
  id: string;
  name: string;
  description: string;
  body: string;
  enabled: boolean;
  workflowId?: string;
  createdAt: string;
  updatedAt: number;
}

function readSkill(v: Fields): Skill | null {
  const id = text(v.id);
  const name = text(v.name);
  if (!id || !name) return null;
  return defined<Skill>({
    id,
    name,
    description: typeof v.description === "string" ? v.description : "",
    body: typeof v.body === "string" ? v.body : "",
    enabled: v.enabled !== false,
    workflowId: text(v.workflowId)?.trim(),
    createdAt: typeof v.createdAt === "string" ? v.createdAt : "",
    updatedAt: typeof v.updatedAt === "number" && Number.isFinite(v.updatedAt) ? v.updatedAt : 0,
  });
}

export function sortSkills(list: readonly Skill[]): Skill[] {
  return [...list].sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
}

/** Reads any value as a skill list, newest first; entries without id or name and repeats are dropped. */
export function coerceSkills(value: unknown): Skill[] {
  return sortSkills(readList(value, readSkill));
}

const id8 = (s: Pick<Skill, "id">) => s.id.slice(0, 8);

export function skillExportPath(s: Pick<Skill, "id" | "name">): string {
  return `.orvane/skills/${slugOf(s.name, "skill")}-${id8(s)}.md`;
}

/** "<slug50>-<id8>": the skill's folder in the CLI agents' skill folders and its name there. */
export function skillFolderName(s: Pick<Skill, "id" | "name">): string {
  const slug50 = slugOf(s.name, "skill").slice(0, 50).replace(/-+$/, "") || "skill";
  return `${slug50}-${id8(s)}`;
}

/** The folders the CLI agents read skills from, relative to a workspace folder. */
export const CLI_SKILL_DIRS = [".claude/skills", ".codex/skills"] as const;

export function skillExportText(s: Skill): string {
  const lines = ["---", `name: ${quoted(s.name)}`, `description: ${quoted(s.description)}`, `enabled: ${s.enabled ? "true" : "false"}`, "---"];
  const body = s.body.trim();
  if (body) lines.push("", body);
  return `${lines.join("\n")}\n`;
}

const collapse = (s: string) => s.replace(/\s+/g, " ").trim();

export function skillMdText(s: Skill, workflow?: Workflow, skillName?: (id: string) => string | undefined): string {
  const folder = skillFolderName(s);
  const name = collapse(s.name);
  const description = collapse(s.description);
  const summary = name && description ? `${name}: ${description}` : name || description || folder;
  const parts = [["---", `name: ${quoted(folder)}`, `description: ${quoted(summary)}`, "---"].join("\n")];
  if (s.name.trim()) parts.push(`# ${s.name.trim()}`);
  if (s.body.trim()) parts.push(s.body.trim());
  if (workflow && workflow.diagram.trim()) {
    parts.push(`## Workflow: ${workflow.name}`, `\`\`\`mermaid\n${workflow.diagram.trim()}\n\`\`\``);
    const outline = stepOutline(workflow, skillName);
    if (outline) parts.push(outline);
  }
  return `${parts.join("\n\n")}\n`;
}
