"use client";

import { useState } from "react";

import { IconButton, LinkThumb } from "@/components/shared";
import { isOutsideAddress, openOutsideLink } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { addLink, removeLink, updateLink, useLinks, type WebLink } from "@/lib/workspace/sidebar";

import { LinkDialog } from "./LinkDialog";
import { SectionCaret } from "./SectionCaret";

/** The line under a link's title: its description, else the site's name, else the host. */
function subtitleOf(l: WebLink): string {
  if (l.description) return l.description;
  if (l.siteName) return l.siteName;
  try {
    return new URL(l.url).host;
  } catch {
    return l.url;
  }
}

/** The workspace's saved web links: each opens outside on a click and can be edited or removed. */
export function LinksSection({ mainRoot }: { mainRoot: string }) {
  const { t } = useI18n();
  const links = useLinks(mainRoot);
  const [open, setOpen] = useState(true);
  const [dialog, setDialog] = useState<{ link: WebLink | null } | null>(null);
  return (
    <section className="orv-section orv-section--links">
      <div className="orv-section__head">
        <button type="button" className="orv-section__toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
          <SectionCaret open={open} />
          {t("sidebar.section.links")}
        </button>
        <IconButton className="orv-section__add" label={t("sidebar.addLink")} onClick={() => setDialog({ link: null })} />
      </div>
      {open && (
        <div className="orv-section__body">
          {links.length === 0 ? (
            <div className="orv-pages__empty">{t("sidebar.links.empty")}</div>
          ) : (
            links.map((l) => (
              <div key={l.id} className="orv-linkbm" data-url={l.url} onClick={() => isOutsideAddress(l.url) && void openOutsideLink(l.url)}>
                <LinkThumb url={l.url} image={l.image} favicon={l.favicon} variant="compact" />
                <span className="orv-linkbm__text">
                  <span className="orv-linkbm__title">{l.title}</span>
                  <span className="orv-linkbm__sub">{subtitleOf(l)}</span>
                </span>
                <IconButton className="orv-linkbm__edit" label={t("sidebar.editLink")} stopPropagation onClick={() => setDialog({ link: l })} />
                <IconButton
                  className="orv-linkbm__remove"
                  label={t("sidebar.removeLink")}
                  stopPropagation
                  onClick={() => removeLink(mainRoot, l.id)}
                />
              </div>
            ))
          )}
        </div>
      )}
      {dialog && (
        <LinkDialog
          titleKey={dialog.link ? "sidebar.editLink" : "sidebar.addLink"}
          initialUrl={dialog.link?.url}
          initialTitle={dialog.link?.title}
          onSubmit={(url, title) => {
            const ok = dialog.link ? updateLink(mainRoot, dialog.link.id, url, title) : addLink(mainRoot, url, title) != null;
            if (ok) setDialog(null);
            return ok;
          }}
          onClose={() => setDialog(null)}
        />
      )}
    </section>
  );
}
