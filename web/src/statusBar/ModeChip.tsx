// The mode chip at the left of the status bar and its menu: the two AI modes (the local one with the
// chat model and the device as a submenu when there is a choice), then "AI settings…".

import { useEffect, useRef, useState } from 'react';
import { toast } from 'sonner';
import { Icon } from '../components/Icon';
import { Menu } from '../components/Menu';
import { isMacPlatform } from '../files/platform';
import { errorText } from '../ipc/answer';
import { useAiSettingsStore } from '../stores/aiSettingsStore';
import { openSettings } from '../stores/openSettings';
import { describeModeChip, primaryAction, type AiMode } from './availability';
import { shownModelName } from '../stores/engineStatus';
import { useEngineStatusStore } from './engineStatusReader';
import { runBlockerAction, useAvailability, type ModeAvailability } from './useAvailability';
import styles from './StatusBar.module.css';

const SUBMENU_DELAY_MS = 120;

function useChip(mode: AiMode, availability: ModeAvailability) {
  const status = useEngineStatusStore((state) => state.status);
  return describeModeChip(mode, availability.status, shownModelName(status));
}

function ModeRowLabel({ text, hint }: { readonly text: string; readonly hint: string | null }) {
  return (
    <span className={styles.menuRow}>
      <span>{text}</span>
      {hint !== null && <span className={styles.menuHint}>{hint}</span>}
    </span>
  );
}

function ModeMenu({ anchor, onClose, focusMarked }: { readonly anchor: HTMLElement; readonly onClose: () => void; readonly focusMarked: boolean }) {
  const mode = useAiSettingsStore((state) => state.llmMode);
  const gpu = useAiSettingsStore((state) => state.localGpuAcceleration);
  const engine = useEngineStatusStore((state) => state.status);
  const local = useAvailability('local');
  const cloud = useAvailability('cloud');
  const localChip = useChip('local', local);
  const cloudChip = useChip('cloud', cloud);
  const hint = (availability: ModeAvailability) => primaryAction(availability.blocker)?.label ?? null;
  const markedModel = engine.current_model?.id ?? engine.preferred_model?.id ?? null;
  const showModels = engine.models.length >= 2;
  const showDevices = !isMacPlatform();

  const chooseMode = (target: AiMode, availability: ModeAvailability) => {
    onClose();
    const action = primaryAction(availability.blocker);
    if (availability.blocker !== null && action !== null) runBlockerAction(action);
    else if (target !== mode) void useAiSettingsStore.getState().setLLMMode(target);
  };

  // The mode switches to local only once the change took, and not when local mode cannot answer.
  const switchToLocal = () => {
    if (local.blocker === null && mode !== 'local') void useAiSettingsStore.getState().setLLMMode('local');
  };

  const chooseModel = async (modelId: string) => {
    onClose();
    if (modelId !== markedModel) {
      try {
        await useAiSettingsStore.getState().setLocalChatModel(modelId);
      } catch (error) {
        toast.error('Failed to switch model', { description: errorText(error) });
        return;
      }
    }
    switchToLocal();
  };

  const chooseDevice = async (useGpu: boolean) => {
    onClose();
    if (useGpu !== gpu && !(await useAiSettingsStore.getState().setLocalGpuAcceleration(useGpu))) return;
    switchToLocal();
  };

  // Opened from the keyboard: the focus goes to the marked mode row.
  useEffect(() => {
    if (!focusMarked) return;
    const frame = requestAnimationFrame(() => document.querySelector<HTMLElement>('[role="menu"][aria-label="AI mode"] > [aria-checked="true"]')?.focus());
    return () => cancelAnimationFrame(frame);
  }, [focusMarked]);

  const localLabel = <ModeRowLabel text={localChip.text} hint={hint(local)} />;
  return (
    <Menu anchor={anchor} onClose={onClose} aria-label="AI mode" portal>
      <div className={styles.menuGroup}>AI mode</div>
      {showModels || showDevices ? (
        <Menu.Sub label={localLabel} icon={gpu ? 'gpu' : 'cpu'} checked={mode === 'local'} hoverOpenDelay={SUBMENU_DELAY_MS} onClick={() => chooseMode('local', local)}>
          {showModels && (
            <>
              <div className={styles.menuGroup}>Local model</div>
              {engine.models.map((model) => (
                <Menu.Item key={model.id} checked={model.id === markedModel} onClick={() => void chooseModel(model.id)}>
                  {model.display_name}
                </Menu.Item>
              ))}
            </>
          )}
          {showModels && showDevices && <Menu.Separator />}
          {showDevices && (
            <>
              <div className={styles.menuGroup}>Runs on</div>
              <Menu.Item checked={!gpu} onClick={() => void chooseDevice(false)}>
                Processor
              </Menu.Item>
              <Menu.Item checked={gpu} onClick={() => void chooseDevice(true)}>
                Graphics card (experimental)
              </Menu.Item>
            </>
          )}
        </Menu.Sub>
      ) : (
        <Menu.Item checked={mode === 'local'} onClick={() => chooseMode('local', local)}>
          {localLabel}
        </Menu.Item>
      )}
      <Menu.Item checked={mode === 'cloud'} onClick={() => chooseMode('cloud', cloud)}>
        <ModeRowLabel text={cloudChip.text} hint={hint(cloud)} />
      </Menu.Item>
      <Menu.Separator />
      <Menu.Item
        icon="settings"
        onClick={() => {
          onClose();
          openSettings('ai');
        }}
      >
        AI settings…
      </Menu.Item>
    </Menu>
  );
}

export function ModeChip() {
  const mode = useAiSettingsStore((state) => state.llmMode);
  const gpu = useAiSettingsStore((state) => state.localGpuAcceleration);
  const availability = useAvailability();
  const chip = useChip(mode, availability);
  const button = useRef<HTMLButtonElement | null>(null);
  const [open, setOpen] = useState(false);
  const [byKeyboard, setByKeyboard] = useState(false);

  const close = () => {
    setOpen(false);
    button.current?.focus();
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className={styles.chip}
        data-testid="mode-chip"
        data-tone={chip.tone}
        data-mode={chip.mode}
        data-accel={mode === 'local' ? (gpu ? 'gpu' : 'cpu') : undefined}
        title={chip.title}
        aria-haspopup="menu"
        aria-expanded={open}
        onMouseDown={(event) => {
          // A press on the open chip closes the menu (the menu's outside-press rule would reopen it).
          if (open) event.preventDefault();
        }}
        onClick={(event) => {
          // A click from Enter or Space has no pointer press behind it.
          setByKeyboard(event.detail === 0);
          setOpen((shown) => !shown);
        }}
      >
        <Icon name={mode === 'cloud' ? 'cloud' : gpu ? 'gpu' : 'cpu'} size={12} tint />
        <span>{chip.text}</span>
      </button>
      {open && button.current !== null && <ModeMenu anchor={button.current} onClose={close} focusMarked={byKeyboard} />}
    </>
  );
}
