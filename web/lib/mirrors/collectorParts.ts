// What the two reference collectors (the whole projection's and the records' part the window
// sends) make alike: entity targets, items in the scope their kind was read in, and addresses.
import type { ReferenceCollector, ReferenceTarget } from "@/lib/workspace";

import { entityResourceId } from "./ids";

export const entityTarget = (kind: string, id: string, title?: string, absentState = "missing"): ReferenceTarget => ({
  targetId: entityResourceId(kind, id),
  targetKind: kind,
  targetLocator: id,
  targetTitle: title,
  absentState,
});

/** The collector's roots and the parts that only name targets, over the collector's own `document` and `point`. */
export function namingParts(
  input: Pick<ReferenceCollector, "mainRoot" | "roots">,
  document: ReferenceCollector["document"],
  point: ReferenceCollector["point"],
): Pick<ReferenceCollector, "mainRoot" | "roots" | "entity" | "item" | "scope" | "address"> {
  // a kind whose records were read in full says so in the inputs' `<kind>ScopeComplete`
  const scope = (kind: string) => ((input as unknown as Record<string, unknown>)[`${kind}ScopeComplete`] === true ? "missing" : "unknown");
  return {
    mainRoot: input.mainRoot,
    roots: input.roots,
    entity: entityTarget,
    scope,
    item(kind, id, title) {
      const k = kind === "calendar" ? "event" : kind;
      return entityTarget(k, id, title, scope(k));
    },
    address(sourceId, href, location, root = input.mainRoot) {
      const h = (href ?? "").trim();
      if (h === "") return;
      if (/^https?:\/\//i.test(h)) point(sourceId, entityTarget("url", h, h, "unknown"), "href", location, "preserve");
      else point(sourceId, document(root, h), "document-href", location, "follow");
    },
  };
}
