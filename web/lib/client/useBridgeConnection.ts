"use client";

import { useCallback, useEffect, useRef, useState } from "react";

import { type BridgeConnection, type BridgeRoot, clearBridgeConnection, listBridgeRoots, readBridgeConnection, saveBridgeConnection } from "./bridge";

export const CONNECT_FAILED = "연결 실패 — 브리지가 실행 중인지, URL/토큰이 맞는지 확인하세요.";

export interface BridgeConnectionState {
  config: BridgeConnection | null;
  roots: BridgeRoot[];
  error: string | null;
  connect(url: string, token: string): Promise<BridgeRoot[]>;
  disconnect(): void;
}

/** The stored bridge connection with its granted roots. */
export function useBridgeConnection(): BridgeConnectionState {
  const [config, setConfig] = useState<BridgeConnection | null>(null);
  const [roots, setRoots] = useState<BridgeRoot[]>([]);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);

  useEffect(() => {
    // The token is sealed, so the stored connection arrives asynchronously.
    const mine = generation.current;
    let alive = true;
    readBridgeConnection().then(
      (c) => {
        if (alive && generation.current === mine && c) setConfig(c);
      },
      () => {},
    );
    return () => {
      alive = false;
    };
  }, []);

  useEffect(() => {
    if (!config) return;
    const mine = ++generation.current;
    listBridgeRoots(config.url, config.token).then(
      (r) => {
        if (generation.current === mine) setRoots(r);
      },
      () => {
        if (generation.current === mine) setRoots([]);
      },
    );
  }, [config]);

  const connect = useCallback(async (url: string, token: string) => {
    setError(null);
    try {
      const listed = await listBridgeRoots(url, token);
      const stored = await saveBridgeConnection({ url, token });
      generation.current++;
      setConfig(stored);
      setRoots(listed);
      return listed;
    } catch (e) {
      setError(CONNECT_FAILED);
      throw e;
    }
  }, []);

  const disconnect = useCallback(() => {
    generation.current++;
    clearBridgeConnection();
    setConfig(null);
    setRoots([]);
    setError(null);
  }, []);

  return { config, roots, error, connect, disconnect };
}
