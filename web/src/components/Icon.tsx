import type { CSSProperties } from 'react';
import { iconDataUrl } from '../icons/pictures';
import styles from './Icon.module.css';

export interface IconProps {
  readonly name: string;
  /** Width and height in pixels. */
  readonly size?: number;
  readonly className?: string;
  readonly style?: CSSProperties;
  /** Draw in the surrounding text colour (the picture masks the current colour) instead of black lines. */
  readonly tint?: boolean;
}

/** An icon of the registry; a name not in it gives an empty element of the same size. */
export function Icon({ name, size = 20, className, style, tint = false }: IconProps) {
  const url = iconDataUrl(name);
  const box = { width: size, height: size };
  if (url === null) {
    return <span aria-hidden="true" className={[styles.empty, className].filter(Boolean).join(' ')} data-icon={name} style={{ ...box, ...style }} />;
  }
  if (tint) {
    const mask = `url("${url}")`;
    return (
      <span
        aria-hidden="true"
        className={[styles.tinted, className].filter(Boolean).join(' ')}
        data-icon={name}
        style={{ ...box, maskImage: mask, WebkitMaskImage: mask, ...style }}
      />
    );
  }
  return (
    <img
      alt=""
      aria-hidden="true"
      className={[styles.icon, className].filter(Boolean).join(' ')}
      data-icon={name}
      src={url}
      width={size}
      height={size}
      style={style}
      draggable={false}
    />
  );
}
