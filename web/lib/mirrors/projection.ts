// The reference projection: every pointer the workspace's records hold (note links, mind-map
// topics, the hub's records, comments, inbox suggestions, memories) as an occurrence owned by its
// source resource and aimed at its target resource, each target's state telling whether the
// thing pointed at is known to exist.
import { normalizeRoot } from "@/lib/paths";
import { resolveTarget, wikiLinks, type LinkIndex } from "@/lib/workspace";

import { documentKind, documentLocator, documentResourceId, entityResourceId, lastSegment, normalizeRefPath, referenceOccurrenceId } from "./ids";
import type { ReferenceInputs } from "./inputs";

export interface ReferenceResource {
  id: string;
  kind: string;
  locator: string;
  title: string;
  state: string;
  version: string;
  lastSeenAt: string;
  deletedAt: string;
}

export interface ReferenceOccurrence {
  id: string;
  sourceId: string;
  targetId: string;
  targetLocator: string;
  kind: string;
  location: string;
  policy: "preserve" | "follow" | "review" | "clear";
  state: "live" | "ambiguous" | "dangling";
  metadata: Record<string, unknown>;
}

export interface ReferenceProjection {
  resources: ReferenceResource[];
  references: ReferenceOccurrence[];
}

/** A resource as the builder makes it, before normalisation. */
export interface RawResource {
  id: string;
  kind: string;
  locator: string;
  title?: string;
  state?: string;
  version?: string | number;
}

/** A pointer as the builder makes it, before normalisation. */
export interface RawPointer {
  id?: string;
  sourceId: string;
  targetId: string;
  targetKind: string;
  targetLocator: string;
  targetTitle?: string;
  absentState: string;
  kind: string;
  location: string;
  policy: ReferenceOccurrence["policy"];
  metadata?: Record<string, unknown>;
}

export interface RawProjection {
  resources: RawResource[];
  pointers: RawPointer[];
}

type Target = Pick<RawPointer, "targetId" | "targetKind" | "targetLocator" | "targetTitle" | "absentState">;

const text = (v: string | number | undefined) => (v === undefined ? "" : String(v));
const given = (v: string | undefined): v is string => typeof v === "string" && v.trim() !== "";
const head80 = (s: string) => s.slice(0, 80);

/** A link target completed to a path: trimmed, without "./", ".md" added when the last segment has no extension. */
export function completeLinkTarget(target: string): string {
  const path = target.trim().replace(/^\.\//, "");
  return lastSegment(path).includes(".") ? path : `${path}.md`;
}

/** Gathers the resources and pointers of the workspace in the builder's order. */
export function collectReferences(input: ReferenceInputs): RawProjection {
  const main = input.mainRoot;
  const resources: RawResource[] = [];
  const pointers: RawPointer[] = [];

  // Documents known to exist, by locator: the notes, then the files (a file replaces a note).
  const candidates = new Map<string, RawResource>();
  const promoted = new Set<string>();
  const indexes = new Map<string, LinkIndex>();
  for (const r of input.roots) {
    indexes.set(normalizeRoot(r.root), r.index);
    for (const note of Object.values(r.index.notes)) {
      const locator = documentLocator(r.root, normalizeRefPath(note.relPath));
      candidates.set(locator, { id: documentResourceId(r.root, note.relPath), kind: "note", locator, title: note.title, version: note.text.length });
    }
  }
  for (const r of input.roots) {
    for (const f of r.files) {
      const locator = documentLocator(r.root, normalizeRefPath(f.relPath));
      candidates.set(locator, { id: documentResourceId(r.root, f.relPath), kind: documentKind(f.relPath), locator, title: f.name, version: f.modifiedMs });
    }
  }
  const promote = (c: RawResource) => {
    if (promoted.has(c.locator)) return;
    promoted.add(c.locator);
    resources.push(c);
  };
  const add = (r: RawResource) => resources.push(r);

  // Many pointers name one document: each (root, path) is resolved once.
  const resolved = new Map<string, { target: Target; found?: RawResource }>();
  const document = (root: string, path: string): Target => {
    const key = `${root}\u0000${path}`;
    let hit = resolved.get(key);
    if (!hit) {
      const p = normalizeRefPath(path);
      const locator = documentLocator(root, p);
      const found = candidates.get(locator);
      hit = found
        ? { found, target: { targetId: found.id, targetKind: found.kind, targetLocator: locator, targetTitle: found.title, absentState: "missing" } }
        : { target: { targetId: documentResourceId(root, p), targetKind: documentKind(p), targetLocator: locator, targetTitle: lastSegment(p), absentState: "missing" } };
      resolved.set(key, hit);
    }
    if (hit.found) promote(hit.found);
    return hit.target;
  };
  const entity = (kind: string, id: string, title?: string, absentState = "missing"): Target => ({
    targetId: entityResourceId(kind, id),
    targetKind: kind,
    targetLocator: id,
    targetTitle: title,
    absentState,
  });
  const point = (sourceId: string, t: Target, kind: string, location: string, policy: RawPointer["policy"], metadata?: Record<string, unknown>) =>
    pointers.push({
      sourceId,
      targetId: t.targetId,
      targetKind: t.targetKind,
      targetLocator: t.targetLocator,
      targetTitle: t.targetTitle,
      absentState: t.absentState,
      kind,
      location,
      policy,
      metadata,
    });
  const address = (sourceId: string, href: string | undefined, location: string, root = main) => {
    const h = (href ?? "").trim();
    if (h === "") return;
    if (/^https?:\/\//i.test(h)) point(sourceId, entity("url", h, h, "unknown"), "href", location, "preserve");
    else point(sourceId, document(root, h), "document-href", location, "follow");
  };
  const reminderScope = input.reminderScopeComplete ? "missing" : "unknown";
  const contactScope = input.contactScopeComplete ? "missing" : "unknown";
  const itemScope = (kind: string) => (kind === "reminder" ? reminderScope : kind === "contact" ? contactScope : "unknown");
  const itemKind = (kind: string) => (kind === "calendar" ? "event" : kind);
  const entityOf = (kind: string, r: { id: string }, title: string, version?: string | number) =>
    add({ id: entityResourceId(kind, r.id), kind, locator: r.id, title, version });

  // Note links.
  for (const r of input.roots) {
    for (const note of Object.values(r.index.notes)) {
      if (note.outgoing.length === 0) continue;
      const source = candidates.get(documentLocator(r.root, normalizeRefPath(note.relPath)))!;
      promote(source);
      note.outgoing.forEach((link, i) => {
        const path = link.relPath ?? completeLinkTarget(link.target);
        point(source.id, document(r.root, path), link.via === "comment" ? "comment-wikilink" : "wikilink", `wikilink:${i}`, "preserve", {
          target: link.target,
          alias: link.alias ?? "",
        });
      });
    }
  }

  for (const x of input.reminders) entityOf("reminder", x, x.title, x.dueIso);
  for (const x of input.events) entityOf("event", x, x.title, x.startIso);
  for (const x of input.contacts) entityOf("contact", x, x.displayName);

  // Mind maps: every topic's refs, then its address, then its children.
  for (const r of input.roots) {
    for (const m of r.mindmaps) {
      const locator = documentLocator(r.root, normalizeRefPath(m.relPath));
      const source = candidates.get(locator) ?? { id: documentResourceId(r.root, m.relPath), kind: "mindmap", locator, title: lastSegment(m.relPath) };
      promote(source);
      for (const sheet of m.doc.sheets) {
        const visit = (topic: (typeof sheet)["root"]) => {
          const at = `sheet:${sheet.id}/topic:${topic.id}`;
          (topic.refs ?? []).forEach((ref, i) => {
            const location = `${at}/ref:${i}`;
            if ("relPath" in ref) point(source.id, document(ref.root, ref.relPath), "mindmap-topic-ref", location, "follow", { topicId: topic.id });
            else {
              const kind = itemKind(ref.kind);
              point(source.id, entity(kind, ref.id, ref.title, itemScope(kind)), "mindmap-topic-ref", location, "review", { topicId: topic.id });
            }
          });
          address(source.id, topic.href, `${at}/href`);
          topic.children.forEach(visit);
        };
        visit(sheet.root);
      }
    }
  }

  for (const p of input.aiProfiles) entityOf("ai-profile", p, p.name, p.model);
  for (const m of input.team) {
    entityOf("agent", m, m.name);
    if (given(m.aiProfileId)) point(entityResourceId("agent", m.id), entity("ai-profile", m.aiProfileId), "agent-profile", "aiProfileId", "clear");
  }
  for (const g of input.goals) entityOf("goal", g, g.title, g.updatedAt);
  for (const w of input.workflows) {
    entityOf("workflow", w, w.name, w.updatedAt);
    for (const [key, ex] of Object.entries(w.executors ?? {})) {
      const target = ex.kind === "agent" ? entity("agent", ex.agentId ?? "") : entity("ai-profile", ex.aiProfileId ?? "");
      point(entityResourceId("workflow", w.id), target, "workflow-executor", `executors.${key}`, "clear");
    }
  }
  for (const s of input.schedules) {
    const id = entityResourceId("schedule", s.id);
    entityOf("schedule", s, s.name, s.updatedAt);
    if (given(s.workflowId)) point(id, entity("workflow", s.workflowId), "schedule-workflow", "workflowId", "clear");
    if (given(s.aiProfileId)) point(id, entity("ai-profile", s.aiProfileId), "schedule-profile", "aiProfileId", "clear");
    address(id, s.lastHref, "lastHref");
  }
  for (const t of input.tasks) {
    const id = entityResourceId("task", t.id);
    entityOf("task", t, t.title, t.updatedAt);
    const links: Array<[string, string | undefined, string]> = [
      ["workflow", t.workflowId, "workflowId"],
      ["agent", t.agentId, "agentId"],
      ["ai-profile", t.aiProfileId, "aiProfileId"],
      ["goal", t.goalId, "goalId"],
    ];
    for (const [kind, value, location] of links) if (given(value)) point(id, entity(kind, value), `task-${kind}`, location, "clear");
    (t.resultDocs ?? []).forEach((p, i) => point(id, document(main, p), "task-result-document", `resultDocs.${i}`, "follow"));
  }
  for (const r of input.runs) {
    const id = entityResourceId("run", r.threadId);
    add({ id, kind: "run", locator: r.threadId, title: r.threadId, version: r.updatedAt });
    point(id, entity("goal", r.goalId), "run-goal", "goalId", "clear");
    [...(r.queue ?? []), ...(r.inFlight ?? []), ...(r.completed ?? []), ...(r.failed ?? [])].forEach((task, i) =>
      point(id, entity("task", task), "run-task", `tasks.${i}`, "clear"),
    );
  }
  for (const a of input.activities) {
    const id = entityResourceId("activity", a.id);
    entityOf("activity", a, a.title, a.at);
    point(id, entity("agent", a.agentId), "activity-agent", "agentId", "preserve");
    if (given(a.goalId)) point(id, entity("goal", a.goalId), "activity-goal", "goalId", "preserve");
    if (given(a.taskId)) point(id, entity("task", a.taskId), "activity-task", "taskId", "preserve");
    address(id, a.href, "href");
    (a.resultDocs ?? []).forEach((p, i) => point(id, document(main, p), "activity-result-document", `resultDocs.${i}`, "follow"));
  }
  for (const a of input.aiRuns) {
    const id = entityResourceId("ai-run", a.id);
    entityOf("ai-run", a, a.title, a.at);
    for (const [kind, value, location] of [
      ["agent", a.agentId, "agentId"],
      ["goal", a.goalId, "goalId"],
      ["task", a.taskId, "taskId"],
    ] as const) {
      if (given(value)) point(id, entity(kind, value), `ai-run-${kind}`, location, "preserve");
    }
    address(id, a.href, "href");
  }
  for (const c of input.comments) {
    const id = entityResourceId("comment", c.id);
    entityOf("comment", c, head80(c.body), c.updatedAt);
    const t = c.target;
    if (t.kind === "file") point(id, document(t.root, t.relPath), "comment-target", "target", "follow", { sheetId: t.sheetId ?? "" });
    else {
      const kind = itemKind(t.kind);
      point(id, entity(kind, t.id, t.title, itemScope(kind)), "comment-target", "target", "review");
    }
    const root = t.kind === "file" ? t.root : main;
    const index = indexes.get(normalizeRoot(root));
    wikiLinks(c.body).forEach((link, i) => {
      const path = (index && resolveTarget(index.lookup, link.target)) ?? completeLinkTarget(link.target);
      point(id, document(root, path), "comment-wikilink", `body.wikilink.${i}`, "preserve", { target: link.target, alias: link.alias ?? "" });
    });
  }
  for (const s of input.suggestions) {
    const id = entityResourceId("suggestion", s.id);
    entityOf("suggestion", s, s.title, s.status);
    (s.sources ?? []).forEach((src, i) => {
      if (given(src.relPath)) {
        point(id, document(main, src.relPath), "suggestion-evidence", `sources.${i}.relPath`, "follow", { sourceKind: src.kind ?? "", label: src.label ?? "" });
      }
    });
    const a = s.action;
    if (!a) continue;
    const actionRoot = a.root ?? main;
    if ((a.type === "open-note" || a.type === "convert-to-secret") && given(a.relPath)) {
      point(id, document(actionRoot, a.relPath), "suggestion-action-document", "action.relPath", "follow");
    } else if (a.type === "connect") {
      if (given(a.relPath)) point(id, document(actionRoot, a.relPath), "suggestion-connect-source", "action.relPath", "follow");
      if (given(a.targetRelPath)) point(id, document(actionRoot, a.targetRelPath), "suggestion-connect-target", "action.targetRelPath", "follow");
    } else if (a.type === "update-reminder" && given(a.id)) {
      point(id, entity("reminder", a.id, undefined, reminderScope), "suggestion-reminder", "action.id", "review");
    }
  }
  for (const m of input.memories) {
    const id = entityResourceId("memory", m.id);
    entityOf("memory", m, head80(m.text), m.lastSeenAt);
    if (!given(m.sourceKind) || !given(m.sourceRef) || m.sourceKind === "user") continue;
    if (m.sourceKind === "note") point(id, document(main, m.sourceRef), "memory-source", "sourceRef", "follow");
    else point(id, entity(m.sourceKind, m.sourceRef, undefined, m.sourceKind === "reminder" ? reminderScope : "unknown"), "memory-source", "sourceRef", "review");
  }
  return { resources, pointers };
}

const OCCURRENCE_STATE: Record<string, ReferenceOccurrence["state"]> = { active: "live", unknown: "ambiguous" };

function normalizeResource(r: RawResource): ReferenceResource | null {
  const id = r.id.trim();
  const locator = normalizeRefPath(r.locator);
  if (id === "" || r.locator.trim() === "") return null;
  return { id, kind: r.kind, locator, title: (r.title || locator).trim(), state: r.state ?? "active", version: text(r.version), lastSeenAt: "", deletedAt: "" };
}

const collator = new Intl.Collator();

// Ids made of a kind of lower-case letters and "-", a ":" and then lower-case hexadecimal digits
// and "-" (hashes, random UUIDs) sort the same by code units as by the locale's collation, and
// far faster; any other id sends the whole list through the collator.
const PLAIN_ID = /^[a-z-]+:[0-9a-f-]*$/;

function sortById<T extends { id: string }>(list: T[]): T[] {
  if (list.every((x) => PLAIN_ID.test(x.id))) return list.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  return list.sort((a, b) => collator.compare(a.id, b.id));
}

/**
 * Resources cleaned and unique by id; occurrences whose source exists, aimed at the resource of
 * their target (made from the pointer when nothing else names it), their state from that
 * resource's; both sorted by id in the locale's collation.
 */
export function normalizeReferenceProjection(raw: RawProjection): ReferenceProjection {
  const resources = new Map<string, ReferenceResource>();
  for (const r of raw.resources) {
    const clean = normalizeResource(r);
    if (clean) resources.set(clean.id, clean);
  }
  const references = new Map<string, ReferenceOccurrence>();
  const locators = new Map<string, string>();
  const locatorOf = (text: string) => {
    let normal = locators.get(text);
    if (normal === undefined) locators.set(text, (normal = normalizeRefPath(text)));
    return normal;
  };
  for (const p of raw.pointers) {
    const sourceId = p.sourceId.trim();
    const targetId = p.targetId.trim();
    if (!resources.has(sourceId) || targetId === "") continue;
    let target = resources.get(targetId);
    if (!target) {
      const made = normalizeResource({ id: targetId, kind: p.targetKind, locator: p.targetLocator, title: p.targetTitle, state: p.absentState });
      if (!made) continue;
      resources.set(made.id, made);
      target = made;
    }
    const kind = p.kind.trim();
    const location = p.location.trim();
    const targetLocator = locatorOf(p.targetLocator);
    const id = p.id?.trim() || referenceOccurrenceId(sourceId, target.id, kind, location, targetLocator);
    references.set(id, {
      id,
      sourceId,
      targetId: target.id,
      targetLocator,
      kind,
      location,
      policy: p.policy,
      state: OCCURRENCE_STATE[target.state] ?? "dangling",
      metadata: p.metadata ?? {},
    });
  }
  return { resources: sortById([...resources.values()]), references: sortById([...references.values()]) };
}

/** The projection of the workspace: only the resources that some occurrence names are kept. */
export function buildReferenceProjection(input: ReferenceInputs): ReferenceProjection {
  const all = normalizeReferenceProjection(collectReferences(input));
  const used = new Set<string>();
  for (const o of all.references) {
    used.add(o.sourceId);
    used.add(o.targetId);
  }
  return { resources: all.resources.filter((r) => used.has(r.id)), references: all.references };
}
