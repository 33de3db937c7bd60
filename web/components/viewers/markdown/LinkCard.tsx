"use client";
// The card a lone web address in a paragraph becomes: host as title and site, and for a video the
// service's still image with a play mark. The link preview (the one given, else the window's
// `unfurl` answer) fills in title, description, image (the still image stays when it has none),
// favicon and site name. Images load lazily without a referrer and are hidden when they fail.
import { useMemo, useState } from "react";

import { useLinkPreview } from "@/components/links";
import { linkCardStart, videoService } from "@/lib/viewers";

export interface LinkCardPreview {
  title?: string;
  description?: string;
  image?: string;
  favicon?: string;
  siteName?: string;
}

function CardImage({ src, className }: { src: string; className: string }) {
  const [failed, setFailed] = useState<string | null>(null);
  if (failed === src) return null;
  return <img className={className} src={src} alt="" loading="lazy" decoding="async" referrerPolicy="no-referrer" onError={() => setFailed(src)} />;
}

const filled = (v?: string) => (v && v.trim() !== "" ? v.trim() : undefined);

export function LinkCard({ url, preview: given }: { url: string; preview?: LinkCardPreview | null }) {
  const start = useMemo(() => linkCardStart(url, videoService()), [url]);
  const looked = useLinkPreview(given === undefined && start ? url : null);
  const preview = given === undefined ? looked : given;
  if (!start) return null;
  const image = filled(preview?.image) ?? start.thumbnail;
  const favicon = filled(preview?.favicon);
  const description = filled(preview?.description);
  const play =
    start.kind === "youtube" ? (
      <span className="orv-linkcard__play" aria-hidden="true">
        ▶
      </span>
    ) : null;
  return (
    <div className="orv-linkcard" data-kind={start.kind}>
      <a className="orv-linkcard__link" href={start.url} target="_blank" rel="noopener noreferrer">
        {image ? (
          <span className="orv-linkcard__media">
            <CardImage key={image} src={image} className="orv-linkcard__thumb" />
            {play}
          </span>
        ) : (
          play
        )}
        <span className="orv-linkcard__text">
          <span className="orv-linkcard__title">{filled(preview?.title) ?? start.host}</span>
          {description && <span className="orv-linkcard__desc">{description}</span>}
          <span className="orv-linkcard__site">
            {favicon && <CardImage key={favicon} src={favicon} className="orv-linkcard__fav" />}
            {filled(preview?.siteName) ?? start.host}
          </span>
        </span>
      </a>
    </div>
  );
}
