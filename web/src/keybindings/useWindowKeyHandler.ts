import { useEffect, useMemo, useRef } from 'react';
import { listen } from '../ipc/client';
import { buildBindings, commandForKeyPress, isFocusInEditor } from './bindings';
import { useKeybindingsStore } from '../stores/keybindingsStore';

export type CommandHandlers = Readonly<Record<string, () => void>>;

/**
 * One key-down listener on the window that runs the handler of the first matching binding, and the
 * "menu:command" listener that runs the handler of the payload's id.
 */
export function useWindowKeyHandler(handlers: CommandHandlers, ostrelShortcuts: Readonly<Record<string, string>> = {}) {
  const overrides = useKeybindingsStore((state) => state.overrides);
  const bindings = useMemo(() => buildBindings(overrides, ostrelShortcuts), [overrides, ostrelShortcuts]);
  const current = useRef(handlers);
  current.current = handlers;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const commandId = commandForKeyPress(event, bindings, (id) => current.current[id] !== undefined, isFocusInEditor(document.activeElement));
      if (commandId === null) return;
      event.preventDefault();
      current.current[commandId]?.();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [bindings]);

  useEffect(
    () =>
      listen<{ id?: unknown }>('menu:command', (payload) => {
        const id = payload !== null && typeof payload === 'object' ? payload.id : undefined;
        if (typeof id === 'string') current.current[id]?.();
      }),
    [],
  );
}
