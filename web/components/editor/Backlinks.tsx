"use client";
// Below the editor: the notes that link to the active note, and the note's own outgoing links.
import { useI18n } from "@/lib/i18n";
import { backlinksTo, type LinkIndex } from "@/lib/workspace";

export interface BacklinksProps {
  index: LinkIndex | undefined;
  activeRelPath: string | null;
  onOpen(relPath: string): void;
}

export function Backlinks({ index, activeRelPath, onOpen }: BacklinksProps) {
  const { t } = useI18n();
  if (!activeRelPath) return null;
  const from = index ? backlinksTo(index, activeRelPath) : [];
  const outgoing = index?.notes[activeRelPath]?.outgoing ?? [];
  const label = (relPath: string) => index?.notes[relPath]?.title || relPath.replace(/\.md$/i, "");
  return (
    <section className="orv-backlinks" aria-label={t("backlinks.linkedReferences")}>
      <h3 className="orv-backlinks__heading">
        {t("backlinks.linkedReferences")} <span className="orv-backlinks__count">{from.length}</span>
      </h3>
      {from.length === 0 ? (
        <p className="orv-backlinks__empty">{t("backlinks.empty")}</p>
      ) : (
        <div className="orv-backlinks__list">
          {from.map((relPath) => (
            <button key={relPath} type="button" className="orv-backlinks__item" data-path={relPath} onClick={() => onOpen(relPath)}>
              {label(relPath)}
            </button>
          ))}
        </div>
      )}
      {outgoing.length > 0 && (
        <>
          <h3 className="orv-backlinks__heading orv-backlinks__heading--out">{t("backlinks.outgoing")}</h3>
          <div className="orv-backlinks__list">
            {outgoing.map((l, i) => (
              <span key={i} className="orv-backlinks__out">
                <button
                  type="button"
                  className="orv-backlinks__item"
                  data-path={l.relPath ?? undefined}
                  disabled={l.relPath == null}
                  onClick={() => l.relPath && onOpen(l.relPath)}
                >
                  {l.alias || l.target}
                </button>
                {l.relPath == null && <span className="orv-backlinks__mark">{` · ${t("backlinks.new")}`}</span>}
                {l.via === "comment" && <span className="orv-backlinks__mark">{` · ${t("backlinks.viaComment")}`}</span>}
              </span>
            ))}
          </div>
        </>
      )}
    </section>
  );
}
