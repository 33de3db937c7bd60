"use client";
// The status bar's chip of the references whose target is gone, with the list of them: each row
// names where the pointer sits and what it points at, and opens its source document.
import { useQuery } from "@tanstack/react-query";

import type { DanglingReference } from "@/lib/graph";
import { useI18n } from "@/lib/i18n";
import { danglingQuery } from "@/lib/mirrors";
import { openDocument, type StatusBarContext, type StatusChipProps, type StatusItem } from "@/lib/workspace";
import { BrokenLinkIcon } from "@/components/shared";

export function useDanglingReferences(ctx: StatusBarContext): DanglingReference[] | null {
  const { data } = useQuery(danglingQuery(ctx.root, ctx.isDesktop));
  const gone = (data ?? []).filter((r) => r.state === "dangling");
  return gone.length > 0 ? gone : null;
}

/** A document's root and path from its locator ("<root>::<path>"), or null for other things. */
function documentOf(kind: string, locator: string): { root: string; relPath: string } | null {
  if (kind !== "note" && kind !== "file" && kind !== "mindmap") return null;
  const at = locator.lastIndexOf("::");
  return at < 0 ? null : { root: locator.slice(0, at), relPath: locator.slice(at + 2) };
}

function DanglingChip({ data, popover }: StatusChipProps<DanglingReference[]>) {
  const { t } = useI18n();
  const label = t(data.length === 1 ? "references.dangling.chip.one" : "references.dangling.chip.other", { count: data.length });
  return (
    <>
      <button type="button" className="orv-statusbar__chip orv-dangling__chip" aria-label={label} title={label} aria-pressed={popover.open} onClick={popover.toggle}>
        <BrokenLinkIcon /> {data.length}
      </button>
      {popover.open ? (
        <>
          <div className="orv-statusbar__backdrop" onClick={popover.close} aria-hidden="true" />
          <div className="orv-dangling" role="dialog" aria-label={t("references.dangling.title")}>
            <div className="orv-dangling__head">{t("references.dangling.title")}</div>
            <ul className="orv-dangling__list">
              {data.map((r) => {
                const source = documentOf(r.sourceKind, r.sourceLocator);
                return (
                  <li key={r.id} className="orv-dangling__item">
                    <button
                      type="button"
                      className="orv-dangling__row"
                      disabled={!source}
                      onClick={() => {
                        if (!source) return;
                        popover.close();
                        openDocument(source);
                      }}
                    >
                      <span className="orv-dangling__source">{r.sourceTitle || r.sourceLocator}</span>
                      <span className="orv-dangling__arrow" aria-hidden="true">
                        →
                      </span>
                      <span className="orv-dangling__target">{r.targetTitle || r.targetLocator}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </div>
        </>
      ) : null}
    </>
  );
}

export const danglingReferencesItem: StatusItem<DanglingReference[]> = {
  id: "references.dangling",
  side: "start",
  order: 45,
  useData: useDanglingReferences,
  Chip: DanglingChip,
};
