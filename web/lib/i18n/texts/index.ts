import { GROUP as agents } from "./agents";
import { GROUP as documents } from "./documents";
import { GROUP as shell } from "./shell";
import type { TextGroup } from "./types";
import { GROUP as views } from "./views";
import { GROUP as workspace } from "./workspace";

export const TEXT_GROUPS: Readonly<Record<string, TextGroup>> = { shell, views, agents, documents, workspace };

function table(index: 0 | 1 | 2): Readonly<Record<string, string>> {
  const out: Record<string, string> = {};
  for (const group of Object.values(TEXT_GROUPS)) for (const [key, texts] of Object.entries(group.texts)) out[key] = texts[index];
  return out;
}

// The texts of each language, by key.
export const EN = table(0);
export const KO = table(1);
export const JA = table(2);
