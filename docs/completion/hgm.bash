# bash completion for hgm: commands, each command's options, and the values they take.
_hgm() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="histogram info colors compare gradient report demo help"
    local batch="-j --jobs --files-from -0 --null --json --ndjson --csv -q --quiet --max-pixels --max-memory --strict --help"

    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${COMP_WORDS[1]} opts
    case $command in
        histogram) opts="$batch -o --output --format --size --log --channels --total --total-only --stats --alpha --depth --crop --mask --frames" ;;
        info) opts="$batch -o --output --format --palette --header --frames" ;;
        colors) opts="$batch --top --dominant --total --total-only --alpha --depth --crop --mask --frames" ;;
        compare) opts="$batch --fail-above --crop --mask" ;;
        report) opts="$batch -o --output --alpha --depth --frames" ;;
        gradient) opts="--horizontal -o --output --max-pixels --help" ;;
        demo) opts="-o --output --size -j --jobs --help" ;;
        help)
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
            ;;
        *) return ;;
    esac

    case $prev in
        -o | --output)
            if [[ $command == gradient ]]; then
                COMPREPLY=($(compgen -f -- "$cur"))
            else
                COMPREPLY=($(compgen -d -- "$cur"))
            fi
            return
            ;;
        --format)
            if [[ $command == histogram ]]; then
                COMPREPLY=($(compgen -W "bmp png svg" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "bmp png" -- "$cur"))
            fi
            return
            ;;
        --alpha)
            COMPREPLY=($(compgen -W "ignore skip channel" -- "$cur"))
            return
            ;;
        --depth)
            COMPREPLY=($(compgen -W "8 16" -- "$cur"))
            return
            ;;
        --files-from)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        -j | --jobs | --top | --dominant | --fail-above | --max-pixels | --max-memory | --size)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _hgm hgm
