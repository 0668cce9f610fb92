import { afterEach, describe, expect, it, vi } from 'vitest';
import { LanguageDescription, LanguageSupport, StreamLanguage } from '@codemirror/language';
import type { EditorView } from '@codemirror/view';
import { ensureLanguage, languageLoadedEffect } from './highlight';

function fakeView() {
  const dispatched: unknown[] = [];
  const view = { dom: { isConnected: true }, dispatch: (spec: unknown) => dispatched.push(spec) } as unknown as EditorView;
  return { view, dispatched };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('language loading for code cards', () => {
  it('starts one load for several cards and redraws each waiting editor once per frame', async () => {
    const frames: (() => void)[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: () => void) => frames.push(callback));
    let resolve: (support: LanguageSupport) => void = () => undefined;
    const load = vi.fn(() => new Promise<LanguageSupport>((done) => (resolve = done)));
    const description = LanguageDescription.of({ name: 'fakelang', load });
    const first = fakeView();
    const second = fakeView();
    ensureLanguage(description, first.view);
    ensureLanguage(description, first.view);
    ensureLanguage(description, second.view);
    expect(load).toHaveBeenCalledTimes(1);

    resolve(new LanguageSupport(StreamLanguage.define({ token: (stream) => (stream.skipToEnd(), null) })));
    await vi.waitFor(() => expect(frames).toHaveLength(2));
    for (const frame of frames) frame();
    expect(first.dispatched).toHaveLength(1);
    expect(second.dispatched).toHaveLength(1);
    const spec = first.dispatched[0] as { effects: { is: (type: unknown) => boolean } };
    expect(spec.effects.is(languageLoadedEffect)).toBe(true);

    // Loaded now: a later card asks for nothing.
    ensureLanguage(description, first.view);
    expect(load).toHaveBeenCalledTimes(1);
  });
});
