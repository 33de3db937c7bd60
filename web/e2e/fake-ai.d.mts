export interface FakeAiRequest {
  method: string;
  path: string;
  query: string;
  headers: Record<string, string | string[] | undefined>;
  body: any;
  shape: "openai" | "openrouter" | "anthropic" | "gemini" | null;
  at: number;
}
export interface FakeAiReply {
  text?: string;
  toolCalls?: Array<{ id: string; name: string; arguments?: Record<string, unknown> }>;
  status?: number;
  body?: string;
  headers?: Record<string, string>;
  path?: string;
}
export interface FakeAi {
  url: string;
  port: number;
  requests: FakeAiRequest[];
  script(...replies: FakeAiReply[]): void;
  answerWith(fn: ((request: FakeAiRequest) => FakeAiReply | Promise<FakeAiReply>) | null): void;
  reset(): void;
  stop(): Promise<void>;
}
export function shapeOf(path: string): FakeAiRequest["shape"];
export interface TestCertificate {
  certFile: string;
  keyFile: string;
  cert: string;
  key: string;
}
export function testCertificate(folder: string, names: string[]): TestCertificate;
export function startFakeAi(options?: { tls?: { cert: string; key: string } }): Promise<FakeAi>;
