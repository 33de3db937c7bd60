import { ReadySignal } from "@/lib/ready";

export default function Home() {
  return (
    <main className="orv-boot" data-testid="boot">
      <h1 className="orv-boot__title">ORVANE</h1>
      <p className="orv-boot__langs" lang="ko">
        워크스페이스
      </p>
      <p className="orv-boot__langs" lang="ja">
        ワークスペース
      </p>
      <ReadySignal />
    </main>
  );
}
