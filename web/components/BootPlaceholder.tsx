/** The boot placeholder, the same markup as the static document's. */
export function BootPlaceholder({ text = "Loading ORVANE…" }: { text?: string }) {
  return (
    <main className="orv-boot" data-testid="boot">
      {text}
      {/* Off-screen Korean and Japanese samples: the desktop checks load their fonts through them. */}
      <span className="orv-boot__probe" lang="ko" aria-hidden="true">
        워크스페이스
      </span>
      <span className="orv-boot__probe" lang="ja" aria-hidden="true">
        ワークスペース
      </span>
    </main>
  );
}
