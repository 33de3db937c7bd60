// The reference sources of records whose subsystems the workspace does not hold yet (calendar
// events, contacts, AI profiles, inbox suggestions, memories): their records reach the mirror as
// empty lists. Each source moves to its subsystem's folder when that subsystem arrives.
import { registerReferenceSource, type ReferenceSource } from "@/lib/workspace";

import type { AiProfile, CalendarEvent, Contact, InboxSuggestion, MemoryEntry } from "./inputs";

const given = (v: string | undefined): v is string => typeof v === "string" && v.trim() !== "";

const events: ReferenceSource<CalendarEvent> = {
  id: "events",
  order: 20,
  collect(records, c) {
    for (const x of records) c.record("event", x.id, x.title, x.startIso);
  },
};

const contacts: ReferenceSource<Contact> = {
  id: "contacts",
  order: 30,
  collect(records, c) {
    for (const x of records) c.record("contact", x.id, x.displayName);
  },
};

const aiProfiles: ReferenceSource<AiProfile> = {
  id: "aiProfiles",
  order: 50,
  collect(records, c) {
    for (const p of records) c.record("ai-profile", p.id, p.name, p.model);
  },
};

const suggestions: ReferenceSource<InboxSuggestion> = {
  id: "suggestions",
  order: 150,
  collect(records, c) {
    const main = c.mainRoot;
    for (const s of records) {
      const id = c.record("suggestion", s.id, s.title, s.status);
      (s.sources ?? []).forEach((src, i) => {
        if (given(src.relPath)) {
          c.point(id, c.document(main, src.relPath), "suggestion-evidence", `sources.${i}.relPath`, "follow", { sourceKind: src.kind ?? "", label: src.label ?? "" });
        }
      });
      const a = s.action;
      if (!a) continue;
      const actionRoot = a.root ?? main;
      if ((a.type === "open-note" || a.type === "convert-to-secret") && given(a.relPath)) {
        c.point(id, c.document(actionRoot, a.relPath), "suggestion-action-document", "action.relPath", "follow");
      } else if (a.type === "connect") {
        if (given(a.relPath)) c.point(id, c.document(actionRoot, a.relPath), "suggestion-connect-source", "action.relPath", "follow");
        if (given(a.targetRelPath)) c.point(id, c.document(actionRoot, a.targetRelPath), "suggestion-connect-target", "action.targetRelPath", "follow");
      } else if (a.type === "update-reminder" && given(a.id)) {
        c.point(id, c.entity("reminder", a.id, undefined, c.scope("reminder")), "suggestion-reminder", "action.id", "review");
      }
    }
  },
};

const memories: ReferenceSource<MemoryEntry> = {
  id: "memories",
  order: 160,
  collect(records, c) {
    for (const m of records) {
      const id = c.record("memory", m.id, m.text.slice(0, 80), m.lastSeenAt);
      if (!given(m.sourceKind) || !given(m.sourceRef) || m.sourceKind === "user") continue;
      if (m.sourceKind === "note") c.point(id, c.document(c.mainRoot, m.sourceRef), "memory-source", "sourceRef", "follow");
      else c.point(id, c.entity(m.sourceKind, m.sourceRef, undefined, m.sourceKind === "reminder" ? c.scope("reminder") : "unknown"), "memory-source", "sourceRef", "review");
    }
  },
};

export const pendingReferenceSources: readonly ReferenceSource[] = [events, contacts, aiProfiles, suggestions, memories] as ReferenceSource[];

/** Registers the sources above; answers the function that takes them out again. */
export function contributePendingReferenceSources(): () => void {
  const undo = pendingReferenceSources.map((s) => registerReferenceSource(s));
  return () => undo.forEach((u) => u());
}
