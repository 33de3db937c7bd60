export interface ShareRequest {
  method: string;
  path: string;
  authorization: string | null;
  contentType: string;
  body: any;
  at: number;
}
export interface ShareServer {
  url: string;
  requests: ShareRequest[];
  shares: Map<string, { id: string; kind: string; hasPassword: boolean; content: string | null }>;
  rejectToken(token: string): void;
  stop(): Promise<void>;
}
export function startShareServer(): Promise<ShareServer>;
